#!/usr/bin/env python3
"""What Python's email package finds in message files, for the import tests to compare with.

For each file named on the command line, one line of JSON:
  {"file": PATH, "body": BOOL, "attachments": [{"name": NAME or null, "size": BYTES, "type": TYPE}, ...]}

The message is read with the default policy. "body" says whether get_body(('html', 'plain'))
finds a part with text in it. The attachments are what iter_attachments() gives for every
multipart of the message, attached messages included (walk() enters them), leaves only: an
attached message itself is no file, its parts are. Two additions, both about parts that carry
no file of their own or that iter_attachments() leaves out by design:
  - a message/external-body part names content kept elsewhere and holds only a header stub:
    it is no attachment;
  - iter_attachments() gives nothing of a multipart/alternative, where invitations keep their
    text/calendar part: every text/calendar leaf is an attachment.
Sizes are the bytes after the transfer encoding is undone, a CRLF line end counted as one byte
(the package gives text parts with LF line ends).
"""
import email
import email.policy
import json
import sys


def leaves_of(message):
    seen = []
    for part in message.walk():
        if part.get_content_maintype() != 'multipart':
            continue
        for attachment in part.iter_attachments():
            if attachment.is_multipart() or attachment.get_content_type() == 'message/external-body':
                continue
            if all(attachment is not other for other in seen):
                seen.append(attachment)
    for part in message.walk():
        if part.get_content_type() == 'text/calendar' and all(part is not other for other in seen):
            seen.append(part)
    return seen


def describe(path):
    with open(path, 'rb') as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    body = message.get_body(('html', 'plain'))
    has_body = body is not None and bool((body.get_payload(decode=True) or b'').strip())
    attachments = []
    for part in leaves_of(message):
        data = part.get_payload(decode=True) or b''
        attachments.append({'name': part.get_filename(), 'size': len(data.replace(b'\r\n', b'\n')),
                            'type': part.get_content_type()})
    return {'file': path, 'body': has_body, 'attachments': attachments}


if __name__ == '__main__':
    for path in sys.argv[1:]:
        print(json.dumps(describe(path)))
