/*
 * Turns this system's network failures into Winsock numbers, and those numbers into fixed English
 * text. The two mapping functions take different inputs, an errno or a getaddrinfo result, but
 * meet in one set of numbers, and the look-up mapping hands over to the errno mapping when the
 * resolver blames the system. The text function then finds a number in a constant table. Nothing
 * here keeps state that changes, so calls need no order or lock.
 */
#include "net/sockets/winsock_error.h"

#include <netdb.h>

#include <array>
#include <cerrno>

namespace {

// Adjacent string literals are joined at compile time, so name must be a literal: "INTR" gives "A
// Windows networking error occurred: INTR".
#define QRL_NET_ERROR(code, name) {code, "A Windows networking error occurred: " name}

// The array's size is written out by hand: with fewer rows than that, the rest would be filled
// with code 0 and a null text, and a look-up of 0 would return null.
struct ErrorName {
  int32_t code;
  const char *text;
};

// The names as players have always been shown them, the misspelt one
// included, in the order they were always looked up.
constexpr std::array<ErrorName, 51> kErrorNames = {{
    QRL_NET_ERROR(10004, "INTR"),
    QRL_NET_ERROR(10009, "BADF"),
    QRL_NET_ERROR(10013, "CCES"),
    QRL_NET_ERROR(10014, "FAULT"),
    QRL_NET_ERROR(10022, "INVAL"),
    QRL_NET_ERROR(10024, "MFILE"),
    QRL_NET_ERROR(10035, "WOULDBLOCK"),
    QRL_NET_ERROR(10036, "INPROGRESS"),
    QRL_NET_ERROR(10037, "ALREADY"),
    QRL_NET_ERROR(10038, "NOTSOCK"),
    QRL_NET_ERROR(10039, "DESTADDRREQ"),
    QRL_NET_ERROR(10040, "MSGSIZE"),
    QRL_NET_ERROR(10041, "PROTOTYPE"),
    QRL_NET_ERROR(10042, "NOPROTOOPT"),
    QRL_NET_ERROR(10043, "PROTONOSUPPORT"),
    QRL_NET_ERROR(10044, "SOCKTNOSUPPORT"),
    QRL_NET_ERROR(10045, "OPNOTSUPP"),
    QRL_NET_ERROR(10046, "PFNOSUPPORT"),
    QRL_NET_ERROR(10047, "AFNOSUPPORT"),
    QRL_NET_ERROR(10048, "ADDRINUSE"),
    QRL_NET_ERROR(10049, "ADDRNOTAVAIL"),
    QRL_NET_ERROR(10050, "NETDOWN"),
    QRL_NET_ERROR(10051, "NETUNREACH"),
    QRL_NET_ERROR(10052, "NETRESET"),
    QRL_NET_ERROR(10053, "CONNABORTED"),
    QRL_NET_ERROR(10054, "CONNRESET"),
    QRL_NET_ERROR(10055, "NOBUFS"),
    QRL_NET_ERROR(10056, "ISCONN"),
    QRL_NET_ERROR(10057, "NOTCONN"),
    QRL_NET_ERROR(10058, "SHUTDOWN"),
    QRL_NET_ERROR(10059, "TOOMANYREFS"),
    QRL_NET_ERROR(10060, "TIMEDOUT"),
    QRL_NET_ERROR(10061, "CONNREFUSED"),
    QRL_NET_ERROR(10062, "LOOP"),
    QRL_NET_ERROR(10063, "NAMETOOLONG"),
    QRL_NET_ERROR(10064, "HOSTDOWN"),
    QRL_NET_ERROR(10065, "HOSTUNREACH"),
    QRL_NET_ERROR(10066, "NOTEMPTY"),
    QRL_NET_ERROR(10067, "PROCLIM"),
    QRL_NET_ERROR(10068, "USERS"),
    QRL_NET_ERROR(10069, "DQUOT"),
    QRL_NET_ERROR(10070, "STALE"),
    QRL_NET_ERROR(10071, "REMOTE"),
    QRL_NET_ERROR(10101, "DISCON"),
    QRL_NET_ERROR(10091, "SYSNOTREADY"),
    QRL_NET_ERROR(10092, "VERNOTSUPPORTED"),
    QRL_NET_ERROR(10093, "NOTINITIALISED"),
    QRL_NET_ERROR(11001, "HOST_NOT_FOUND"),
    QRL_NET_ERROR(11002, "TRY_AGAIN"),
    QRL_NET_ERROR(11003, "NO_RECOVERY"),
    QRL_NET_ERROR(11004, "NO_DATA"),
}};

#undef QRL_NET_ERROR

}  // namespace

const char *WinsockErrorText(int32_t error) {
  // A plain scan, because the table is not sorted: 10101 stands before 10091, so a binary search
  // could miss rows.
  for (const ErrorName &e : kErrorNames)
    if (e.code == error) return e.text;
  // Zero has no row either, so "no error" also ends up here.
  return "Unknown Winsock error";
}

int32_t WinsockErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    // The process's own limit on open files and the system-wide one share 10024.
    case ENFILE: return WSAEMFILE;
    // A non-blocking connect under way is what the game's connect calls
    // expect to hear as "would block".
    case EWOULDBLOCK:
    // EINPROGRESS therefore gives 10035, not 10036; a caller testing for WSAEINPROGRESS would not
    // see it from here.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // Writing to a connection the peer has dropped.
    case EPIPE:
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    // An errno not listed still comes out as a failure, 10022, and can't be mistaken for the 0 of
    // success.
    default: return WSAEINVAL;
  }
}

// savedErrno counts only when result is EAI_SYSTEM. The caller must copy errno right after
// getaddrinfo, before another call can overwrite it.
int32_t WinsockErrorFromLookup(int result, int savedErrno) {
  switch (result) {
    case 0: return 0;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
#ifdef EAI_NODATA
    // Not every system defines this code, hence the guard; without it the file would not compile
    // there.
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    case EAI_MEMORY: return WSAENOBUFS;
    // With ECONNREFUSED saved this gives 10061. A saved 0 would map to 0 and make the failed
    // look-up seem a success, so it becomes 11003 instead.
    case EAI_SYSTEM: return savedErrno ? WinsockErrorFromErrno(savedErrno) : WSANO_RECOVERY;
    default: return WSANO_RECOVERY;
  }
}
