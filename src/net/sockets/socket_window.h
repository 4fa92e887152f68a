// The socket-notification thread: one thread, apart from the main thread,
// watches every registered socket and runs its handler when something
// happens to it (data to read, a connection to accept, a connect finished,
// the connection closed), and completes host-name look-ups. Every socket
// handler of the game runs on it.
//
// The notifications keep the semantics the socket objects were written
// for: a read or accept notification is not repeated until the socket has
// been read from or accepted on again, a connect is reported once, when it
// completes, and a close once.
#pragma once

#include <cstdint>

using SockHandle = int;
constexpr SockHandle kInvalidSocket = -1;

// Notification events, and the sets the socket objects register.
enum : uint32_t {
  FD_READ = 1,
  FD_WRITE = 2,
  FD_ACCEPT = 8,
  FD_CONNECT = 16,
  FD_CLOSE = 32,
  // The socket object's own: its timer is due, or a send that found the
  // socket full may go on.
  FD_DUE = 0x100,
};
constexpr uint32_t kConnectEvents = FD_READ | FD_CONNECT | FD_CLOSE;  // 49
constexpr uint32_t kListenEvents = FD_ACCEPT;                         // 8
constexpr uint32_t kAcceptedEvents = FD_READ | FD_CLOSE;              // 33
constexpr uint32_t kDatagramEvents = FD_READ;                         // 1

// The two notifications the window procedure takes.
constexpr uint32_t kSocketNotifyMessage = 0x401;  // wParam socket, lParam event | error << 16
constexpr uint32_t kLookupDoneMessage = 0x402;    // wParam look-up, lParam length | error << 16

// Entries of each table: socket registrations and look-ups in progress.
constexpr int kSocketTableSize = 96;

using SocketEventHandler = void (*)(SockHandle socket, uint32_t event, int32_t error, void *object);
using LookupHandler = void (*)(int32_t error, uint32_t length, void *object);

// Starts the thread: 1 when it runs (or already ran), 0 when it could not
// be started within 10 seconds.
int CreateSocketWindow();
// The thread's body: watches the registered sockets until stopped.
void SocketWindowThread();
// Routes one notification to its handler (on the notification thread).
void SocketWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Registers a socket for the events (an earlier registration of the same
// socket is replaced): 1, or 0 when the table is full or the thread is not
// running (the socket then gets no notifications).
int RegisterSocketEvents(SockHandle socket, uint32_t events, SocketEventHandler handler, void *object);
// Drops a socket's registration. Called from any thread but the
// notification thread, it returns only once a handler running for that
// registration has returned, so the owner may delete the object after it.
void UnregisterSocket(SockHandle socket);
// Returns once no handler runs for the object on the notification thread
// (at once on that thread). A socket's handler may close its own socket and
// go on using the object: its owner on another thread waits here before
// deleting it, registered or not.
void WaitForSocketHandler(void *object);
// Starts looking up a host name (IPv4) into the buffer, reported through the
// handler on the notification thread. Returns the look-up's number, or 0
// when it could not be started or the table is full.
uint32_t LookupHostAsync(const char *name, void *buffer, uint32_t size, LookupHandler handler, void *object);
// Drops the look-ups of an object (it is going away); as UnregisterSocket,
// waits for one whose handler is running on the notification thread.
void CancelHostLookups(void *object);
// Stops the thread and waits for it; every registration and look-up is
// dropped. Returns 1.
int StopSocketWindow();
// True on the notification thread.
bool OnSocketWindowThread();

// What the socket calls tell the thread, so that notifications follow the
// socket's use: a read (or accept) was made, so the next data (or
// connection) is reported again; a connect was started; a send found the
// socket full (FD_DUE follows once it takes more).
void SocketReadDone(SockHandle socket);
void SocketConnectStarted(SockHandle socket);
void SocketWriteBlocked(SockHandle socket);
// FD_DUE for a registered socket once PLAT_GetTickCount reaches `dueTick`
// (at once when it has); a later call replaces the time. False when the
// socket is not registered. The thread never sleeps for a due time: it
// looks again at least every kSocketTimerLookMs, so a test clock moved on
// is seen.
bool SetSocketTimer(SockHandle socket, uint32_t dueTick);
void ClearSocketTimer(SockHandle socket);
constexpr uint32_t kSocketTimerLookMs = 50;

// A finished look-up's buffer: the number of addresses (u32, this
// machine's order), then each IPv4 address in network order (4 bytes). The
// first address, or false when the result holds none.
bool LookupFirstAddress(const void *buffer, uint32_t length, uint32_t *addressNetOrder);
