// A layer that shows a picture: its owner sets the layer's contents.
#pragma once

#include "Toolkit/Layer/OVLView.h"

class OVLImageView : public OVLView {};
