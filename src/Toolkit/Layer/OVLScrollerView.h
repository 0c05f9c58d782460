// The clipping layer of a scroll view: its bounds origin is the scroll offset.
#pragma once

#include "Toolkit/Layer/OVLView.h"

class OVLScrollerView : public OVLView {};
