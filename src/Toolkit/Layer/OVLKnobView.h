// A scroll view's knob: a thin drag view that shows where the content is and moves it.
#pragma once

#include "Toolkit/Layer/OVLDragView.h"

class OVLKnobView : public OVLDragView {};
