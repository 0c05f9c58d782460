// The outline's default row layer: a plain row, without cell or action layers.
#pragma once

#include "Toolkit/Table/OVLRowView.h"

class OVLOutlineRowView : public OVLRowView {};
