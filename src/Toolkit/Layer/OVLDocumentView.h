// The content layer of a scroll view, as large as the content.
#pragma once

#include "Toolkit/Layer/OVLView.h"

class OVLDocumentView : public OVLView {};
