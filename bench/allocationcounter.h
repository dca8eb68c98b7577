// Counts the heap allocations of the thread: every malloc, calloc and
// realloc of the process (Qt's strings, the plug-ins', operator new) comes
// through the counter's own definitions, which hand them on to the C
// library's.
#ifndef ISSN_ALLOCATIONCOUNTER_H
#define ISSN_ALLOCATIONCOUNTER_H

// The allocations this thread has made so far.
unsigned long threadAllocationCount();

#endif // ISSN_ALLOCATIONCOUNTER_H
