// The markup of a picture put into the text being written: the file of the picture lies in the
// message's composer folder beside the page, so the page names it by its file name alone.
#pragma once

#include <filesystem>
#include <string>

// '<img class="vlm_inline_image" src="NAME">' with NAME the last path component of `copy`,
// percent-encoded and escaped for an attribute: no file name can add an attribute or a tag.
std::string vlm_inline_image_html(const std::filesystem::path& copy);
