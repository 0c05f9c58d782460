/*
 * Narrows a list of attachments to those the page does not use, by looking up each name with
 * VLMMimeUtility::find_attachment and copying the ones not found.
 */
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"

#include "Formats/Mime/VLMMimeUtility.h"

std::vector<VLMComposerAttachment> VLMSignatureProxySenderUtility::unreferenced_internal_attachments(
    const std::vector<VLMComposerAttachment>& attachments, nova::html::Document& document) {
  std::vector<VLMComposerAttachment> unreferenced;
  for (const VLMComposerAttachment& attachment : attachments) {
    if (!VLMMimeUtility::find_attachment(document, attachment.name)) unreferenced.push_back(attachment);
  }
  return unreferenced;
}
