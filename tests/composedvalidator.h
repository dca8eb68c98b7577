// A subclass of ISSNValidator that overrides nothing. Being a subclass, it
// gets every operation composed through the interface, where the validator
// itself answers in one pass: the two must agree on everything.
// Declared without either copy of the interface, so that tests built on the
// host's copy can use it too.
#ifndef ISSN_COMPOSEDVALIDATOR_H
#define ISSN_COMPOSEDVALIDATOR_H

class DADValidatorPlugin;

// A new object, owned by the caller.
DADValidatorPlugin *newComposedValidator();

#endif // ISSN_COMPOSEDVALIDATOR_H
