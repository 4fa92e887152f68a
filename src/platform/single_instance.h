// One running copy of the game per user: a lock file beside the registry
// store, held while the game runs, and a request channel through which a
// second start asks the running copy to bring its window up.
#pragma once

// Takes the lock. True when no other copy holds it; this copy then answers
// show requests until it ends (the lock goes with the process, never to a
// process forked from it). A lock held by something that is not a running
// copy of the game (its recorded holder has ended) is taken over.
bool PLAT_InstanceLockAcquire();
// Asks the running copy to show its window of this title maximised. True
// when the request was delivered.
bool PLAT_InstanceRequestShow(const char *title);
// Gives the lock up (tests).
void PLAT_InstanceLockRelease();
