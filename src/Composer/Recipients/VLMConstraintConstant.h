// Changing the constant of a placed view's constraint. GTK's constraints cannot change once
// made, so the constraint is replaced in its layout by one equal in all but the constant, and
// the reference given is pointed at the new one. A null reference, or a constraint no longer in
// a constraint layout, is left as it is.
#pragma once

#include "Toolkit/Helpers/VLMViewConstraints.h"

void vlm_set_constraint_constant(VLMConstraintRef& constraint, double constant);
