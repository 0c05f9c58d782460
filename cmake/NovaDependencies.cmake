# Every outside library Nova builds on, found once here; targets link the imported names.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(simdjson REQUIRED)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-4.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkitgtk-6.0)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(ICAL REQUIRED IMPORTED_TARGET libical)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The vCard reader and writer of the address-book folder (no daemon).
pkg_check_modules(EBOOK_CONTACTS REQUIRED IMPORTED_TARGET libebook-contacts-1.2)
# The desktop's contacts store, Evolution Data Server: its source registry and book clients.
pkg_check_modules(EBOOK REQUIRED IMPORTED_TARGET libebook-1.2)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(YTNEF REQUIRED IMPORTED_TARGET libytnef)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# Text drawn into images off screen (the initials avatars).
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The loopback test servers (tools/google-fake and test fixtures).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# libetpan's .pc file carries Debian's build flags (non-PIE links), so it is found by name.
# It also exports decode_base64, as libical does: the interface target lists libical first
# so that libical keeps binding its own copy.
find_library(NOVA_ETPAN_LIBRARY etpan REQUIRED)
find_path(NOVA_ETPAN_INCLUDE libetpan/libetpan.h REQUIRED)
add_library(nova_etpan INTERFACE IMPORTED)
target_include_directories(nova_etpan INTERFACE ${NOVA_ETPAN_INCLUDE})
target_link_libraries(nova_etpan INTERFACE PkgConfig::ICAL ${NOVA_ETPAN_LIBRARY})
