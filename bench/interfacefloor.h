// A validator that answers at once, without looking at its arguments: what
// any plug-in pays for one call through the interface (the virtual call, the
// string argument copied by value and released), beside which the real
// operations are measured.
#ifndef ISSN_INTERFACEFLOOR_H
#define ISSN_INTERFACEFLOOR_H

class DADValidatorPlugin;

// A new object, owned by the caller. Defined in a file of its own, so that
// the compiler cannot see through the virtual calls made on it.
DADValidatorPlugin *newInterfaceFloor();

#endif // ISSN_INTERFACEFLOOR_H
