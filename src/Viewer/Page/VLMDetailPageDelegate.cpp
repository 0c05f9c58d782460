/*
 * The default link handling of a delegate: web and mail links both end in
 * VLMPresenterUtility::open_link.
 */
#include "Viewer/Page/VLMDetailPageDelegate.h"

#include "Toolkit/Windows/VLMPresenterUtility.h"

void VLMDetailPageDelegate::open_link(const std::string& url) { VLMPresenterUtility::open_link(url); }
void VLMDetailPageDelegate::open_mailto(const std::string& url) { VLMPresenterUtility::open_link(url); }
