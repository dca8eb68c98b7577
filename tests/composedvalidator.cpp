/*
 * Hides the subclass here and hands it out as the interface.
 */
#include "composedvalidator.h"

#include <issnvalidator.h>

namespace {

class ComposedValidator : public ISSNValidator
{
};

} // namespace

DADValidatorPlugin *newComposedValidator()
{
    return new ComposedValidator;
}
