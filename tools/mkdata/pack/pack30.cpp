// Packer for methods 0x30, 0x32 and 0x34: canonical Huffman codes of at most
// 16 bits with one escape symbol for runs, escaped bytes and the end.
//
// Stream (most significant bit first): escape symbol (8 bits); the number of
// codes of each length 1, 2, ... until the code space is full; the symbols in
// code order, each as the count of unused byte values a marker skips to reach
// it; then the codes. After an escape comes a number n: n > 0 repeats the last
// byte n times, n = 0 and a 0 bit give one raw byte, n = 0 and a 1 bit end.
// Numbers: k zero bits, a 1 and k + 2 bits v stand for v + 2^(k+2) - 4.
#include <algorithm>
#include <array>
#include <queue>
#include <vector>

#include "pack/pack.h"

namespace {

class BitWriter {
 public:
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++used_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        used_ = 0;
      }
    }
  }
  void Number(uint32_t v) {
    const uint64_t w = uint64_t{v} + 4;
    unsigned n = 2;
    while ((w >> (n + 1)) != 0) ++n;
    Put(0, n - 2);
    Put(1, 1);
    Put(static_cast<uint32_t>(w - (uint64_t{1} << n)), n);
  }
  std::vector<uint8_t> Finish() {
    if (used_ != 0) Put(0, 8 - used_);
    // Readers that fetch two bytes at a time may look one pair past the end.
    if (out_.size() % 2 != 0) out_.push_back(0);
    out_.push_back(0);
    out_.push_back(0);
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint8_t acc_ = 0;
  unsigned used_ = 0;
};

struct Token {
  enum Kind : uint8_t { kByte, kRun, kRaw } kind;
  uint8_t byte;
  uint32_t run;
};

// Code lengths of a Huffman code over the given weights, none over 16 bits:
// when the tree comes out too deep the weights are halved and it is rebuilt.
std::array<unsigned, 256> CodeLengths(std::array<uint64_t, 256> weight) {
  std::array<unsigned, 256> length{};
  for (;;) {
    struct Node {
      uint64_t weight;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int s = 0; s < 256; ++s) {
      if (weight[s] != 0) {
        nodes.push_back({weight[s], -1 - s, 0});
        queue.push({weight[s], static_cast<int>(nodes.size()) - 1});
      }
    }
    while (queue.size() > 1) {
      const auto a = queue.top();
      queue.pop();
      const auto b = queue.top();
      queue.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      queue.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    length.fill(0);
    unsigned deepest = 0;
    // Walk the tree from the root, depth first.
    std::vector<std::pair<int, unsigned>> stack{{queue.top().second, 0}};
    while (!stack.empty()) {
      const auto [index, depth] = stack.back();
      stack.pop_back();
      const Node &node = nodes[static_cast<size_t>(index)];
      if (node.left < 0) {
        length[static_cast<size_t>(-1 - node.left)] = depth;
        deepest = std::max(deepest, depth);
      } else {
        stack.push_back({node.left, depth + 1});
        stack.push_back({node.right, depth + 1});
      }
    }
    if (deepest <= 16) return length;
    for (auto &w : weight) {
      if (w != 0) w = (w + 1) / 2;
    }
  }
}

}  // namespace

std::vector<uint8_t> PackType30(std::span<const uint8_t> input, int differences) {
  const size_t n = input.size();
  if (n > 0xFFFFFF || differences < 0 || differences > 2) {
    return {};
  }
  std::vector<uint8_t> data(input.begin(), input.end());
  for (int pass = 0; pass < differences; ++pass) {
    uint8_t last = 0;
    for (auto &b : data) {
      const uint8_t v = b;
      b = static_cast<uint8_t>(v - last);
      last = v;
    }
  }

  // Tokens: bytes, and runs of the previous byte.
  std::vector<Token> tokens;
  std::array<uint64_t, 256> count{};
  for (size_t i = 0; i < n;) {
    if (i > 0 && data[i] == data[i - 1]) {
      size_t run = 1;
      while (i + run < n && data[i + run] == data[i - 1] && run < 0xFFFFFF) ++run;
      if (run >= 2) {
        tokens.push_back({Token::kRun, 0, static_cast<uint32_t>(run)});
        i += run;
        continue;
      }
    }
    tokens.push_back({Token::kByte, data[i], 0});
    ++count[data[i]];
    ++i;
  }

  // The escape is a byte value the tokens never use, else the rarest one
  // (whose bytes then go raw behind the escape).
  int escape = -1;
  for (int s = 0; s < 256 && escape < 0; ++s) {
    if (count[s] == 0) escape = s;
  }
  if (escape < 0) {
    escape = static_cast<int>(std::min_element(count.begin(), count.end()) - count.begin());
  }
  std::array<uint64_t, 256> weight = count;
  weight[escape] = 1;  // the end
  for (auto &t : tokens) {
    if (t.kind == Token::kByte && t.byte == escape) t.kind = Token::kRaw;
    if (t.kind != Token::kByte) ++weight[escape];
  }
  // A code needs two symbols at least; a lone symbol gets a partner.
  if (std::count_if(weight.begin(), weight.end(), [](uint64_t w) { return w != 0; }) < 2) {
    weight[escape == 0 ? 1 : 0] = 1;
  }

  const std::array<unsigned, 256> length = CodeLengths(weight);
  std::vector<uint8_t> order;  // symbols by length, then value
  unsigned maxLength = 0;
  for (int s = 0; s < 256; ++s) {
    if (length[s] != 0) {
      order.push_back(static_cast<uint8_t>(s));
      maxLength = std::max(maxLength, length[s]);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint8_t a, uint8_t b) { return length[a] < length[b]; });
  std::array<uint32_t, 256> code{};
  std::array<uint32_t, 17> perLength{};
  {
    uint32_t next = 0;
    unsigned current = 0;
    for (const uint8_t s : order) {
      next <<= (length[s] - current);
      current = length[s];
      code[s] = next++;
      ++perLength[current];
    }
  }

  BitWriter bits;
  bits.Put(static_cast<uint32_t>(escape), 8);
  for (unsigned l = 1; l <= maxLength; ++l) bits.Number(perLength[l]);
  {
    std::array<bool, 256> used{};
    unsigned marker = 0xFF;
    for (const uint8_t s : order) {
      uint32_t skipped = 0;
      while (marker != s) {
        marker = (marker + 1) & 0xFF;
        if (!used[marker]) ++skipped;
      }
      used[s] = true;
      bits.Number(skipped - 1);
    }
  }
  auto put = [&](uint8_t s) { bits.Put(code[s], length[s]); };
  for (const Token &t : tokens) {
    switch (t.kind) {
      case Token::kByte:
        put(t.byte);
        break;
      case Token::kRun:
        put(static_cast<uint8_t>(escape));
        bits.Number(t.run);
        break;
      case Token::kRaw:
        put(static_cast<uint8_t>(escape));
        bits.Number(0);
        bits.Put(0, 1);
        bits.Put(t.byte, 8);
        break;
    }
  }
  put(static_cast<uint8_t>(escape));
  bits.Number(0);
  bits.Put(1, 1);

  const uint8_t method = differences == 0 ? 0x30 : differences == 1 ? 0x32 : 0x34;
  std::vector<uint8_t> out{method, 0xFB, static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  const std::vector<uint8_t> stream = bits.Finish();
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}
