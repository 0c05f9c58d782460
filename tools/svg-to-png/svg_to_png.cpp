// Draws an SVG image into a PNG file at the image's own size, as GdkPixbuf's SVG loader draws it
// when a program decodes the SVG: the build draws the application's SVG images once, so that
// the resource bundle carries them as PNG and Nova never loads an SVG renderer to show them.
//   nova-svg-to-png IN.svg OUT.png
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nova-svg-to-png IN.svg OUT.png\n");
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
  if (pixbuf && gdk_pixbuf_save(pixbuf, argv[2], "png", &error, nullptr)) {
    g_object_unref(pixbuf);
    return 0;
  }
  std::fprintf(stderr, "nova-svg-to-png: %s: %s\n", pixbuf ? argv[2] : argv[1], error ? error->message : "cannot draw");
  if (error) g_error_free(error);
  if (pixbuf) g_object_unref(pixbuf);
  std::remove(argv[2]);
  return 1;
}
