// Changing the constant of a placed view's constraint. GTK's constraints cannot change once
// made, so the constraint is replaced in its layout by one equal in all but the constant, and
// the reference given is pointed at the new one. False (nothing changed) for a null reference,
// a constraint not in a constraint layout, or one whose view is not in a window yet (GTK cannot
// take such a constraint out again).
#pragma once

#include "Toolkit/Helpers/VLMViewConstraints.h"

bool vlm_set_constraint_constant(VLMConstraintRef& constraint, double constant);
