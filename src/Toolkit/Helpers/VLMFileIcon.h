// A file's picture for attachment tiles: its thumbnail where one can be made (images), else
// the desktop's icon for its type, at the requested size. Callable from any thread; the picture
// is made on the main queue and the completion runs there.
#pragma once

#include <glibmm/refptr.h>

#include <functional>
#include <string>

namespace Gdk {
class Paintable;
}

// `icon_mode` asks for the thumbnail as an icon; thumbnails here carry no icon decoration, so it
// changes nothing. The paintable is `width` by `height`; the thumbnail keeps its proportions
// inside it, an icon is stretched to it.
void load_file_icon(const std::string& path, bool icon_mode, int width, int height,
                    std::function<void(Glib::RefPtr<Gdk::Paintable>)> completion);
