#include "Toolkit/Layer/OVLOverView.h"

void OVLOverView::set_hovering(bool flag) {
  hovering = flag;
  if (hover_block) hover_block(*this, flag);
}
