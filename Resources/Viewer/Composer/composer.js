// The composer editor page's functions and listeners. The editor's web view injects this file
// into every page it shows, in a script world of its own: the page's markup runs no script, and
// only this world can post the "cmsg" (events) and "clog" (log lines) messages. Every function
// that the program calls with an argument receives one text, the base64 of the argument's JSON
// in UTF-8.
//
// The text being written lies in the page's editable root (".vlm_editor"); everything the page
// reports and every command works on it.
(function () {
  'use strict';

  const HEIGHT_INTERVAL_MS = 300;
  const FONT_STEP_PX = 2;
  const MIN_FONT_PX = 8;
  const MAX_FONT_PX = 72;

  function post(name, body) {
    try {
      window.webkit.messageHandlers[name].postMessage(body);
    } catch (error) {
      // no handler: nothing to tell
    }
  }
  function log_error(text) { post('clog', {err: String(text)}); }
  function event(name, value) {
    const body = {};
    body[name] = value;
    post('cmsg', body);
  }

  function argument(base64) {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return JSON.parse(new TextDecoder('utf-8', {fatal: true}).decode(bytes));
  }

  // The editable root of the template: the body's own child, never an element of the text.
  function root() {
    const body = document.body;
    if (!body) return null;
    for (const child of body.children) {
      if (child.id === 'vlm_editor' && child.classList.contains('vlm_editor')) return child;
    }
    return body;
  }
  function inside_root(node) {
    const editor = root();
    return !!(editor && node && (node === editor || editor.contains(node)));
  }
  function current_range() {
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0) return null;
    const range = selection.getRangeAt(0);
    return inside_root(range.commonAncestorContainer) ? range : null;
  }
  function select_range(range) {
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }
  function caret_at(start) {
    const editor = root();
    if (!editor) return;
    const range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(start);
    select_range(range);
  }

  // --- Events ---

  let last_height_post = 0;
  let height_timer = null;
  function post_height() {
    height_timer = null;
    last_height_post = Date.now();
    event('composer_height_changed', document.documentElement.scrollHeight);
  }
  // After an input or a change of the text; no more often than every HEIGHT_INTERVAL_MS, the
  // last change always reported.
  function content_changed() {
    if (height_timer !== null) return;
    const wait = last_height_post + HEIGHT_INTERVAL_MS - Date.now();
    if (wait <= 0) {
      post_height();
    } else {
      height_timer = setTimeout(post_height, wait);
    }
  }

  function state(name) {
    try {
      return document.queryCommandState(name);
    } catch (error) {
      return false;
    }
  }
  function value(name) {
    try {
      return document.queryCommandValue(name) || '';
    } catch (error) {
      return '';
    }
  }
  function selection_state() {
    const range = current_range();
    let element = range ? range.startContainer : null;
    if (element && element.nodeType !== Node.ELEMENT_NODE) element = element.parentElement;
    const style = element ? window.getComputedStyle(element) : null;
    const anchor = element ? element.closest('a[href]') : null;
    const indented = element ? element.closest('blockquote') : null;
    return {
      bold: state('bold'),
      underline: state('underline'),
      italic: state('italic'),
      strikethrough: state('strikeThrough'),
      indent: !!(indented && inside_root(indented)),
      outdent: !(indented && inside_root(indented)),
      justifyLeft: state('justifyLeft'),
      justifyCenter: state('justifyCenter'),
      justifyRight: state('justifyRight'),
      fontSizePx: style ? Math.round(parseFloat(style.fontSize) || 0) : 0,
      fontName: style ? style.fontFamily : value('fontName'),
      foreColor: style ? style.color : value('foreColor'),
      anchorHref: anchor && inside_root(anchor) ? anchor.getAttribute('href') : '',
    };
  }
  function selection_changed() {
    if (!current_range()) return;
    event('composer_selection_changed', selection_state());
  }

  // --- Links ---

  // A link of the text opens outside when clicked with Ctrl (a plain click places the caret):
  // the click is handed on as a click on a link of our own, which the program opens.
  function link_clicked(click) {
    const anchor = click.target && click.target.closest ? click.target.closest('a[href]') : null;
    if (!anchor || !inside_root(anchor)) return;
    click.preventDefault();
    if (!(click.ctrlKey || click.metaKey)) return;
    const opener = document.createElement('a');
    opener.href = anchor.href;
    document.documentElement.appendChild(opener);
    opener.click();
    opener.remove();
  }

  // --- Commands ---

  let saved_range = null;

  function exec(name, value_argument) {
    if (!document.execCommand(name, false, value_argument === undefined ? null : value_argument)) {
      throw new Error(name + ' not carried out');
    }
  }
  function restore_saved() {
    if (saved_range && inside_root(saved_range.commonAncestorContainer)) select_range(saved_range);
  }
  // Wraps the selection in a span of the font size `size_of(current px)` (the caret alone gets
  // an empty span to type into).
  function wrap_font_size(size_of) {
    const range = current_range();
    if (!range) throw new Error('no selection in the editor');
    let element = range.startContainer;
    if (element.nodeType !== Node.ELEMENT_NODE) element = element.parentElement;
    const current = parseFloat(window.getComputedStyle(element).fontSize) || 13;
    const size = Math.max(MIN_FONT_PX, Math.min(MAX_FONT_PX, Math.round(size_of(current))));
    const span = document.createElement('span');
    span.style.fontSize = size + 'px';
    if (range.collapsed) {
      span.appendChild(document.createTextNode('\u200b'));
      range.insertNode(span);
      const inner = document.createRange();
      inner.setStart(span.firstChild, 1);
      inner.collapse(true);
      select_range(inner);
    } else {
      span.appendChild(range.extractContents());
      range.insertNode(span);
      const inner = document.createRange();
      inner.selectNodeContents(span);
      select_range(inner);
    }
    content_changed();
  }
  function insert_link(link) {
    if (typeof link !== 'string' || link === '') throw new Error('no link');
    restore_saved();
    const range = current_range();
    if (!range) throw new Error('no selection in the editor');
    if (range.collapsed) {
      const anchor = document.createElement('a');
      anchor.setAttribute('href', link);
      anchor.textContent = link;
      range.insertNode(anchor);
      const after = document.createRange();
      after.setStartAfter(anchor);
      after.collapse(true);
      select_range(after);
      content_changed();
    } else {
      exec('createLink', link);
    }
  }
  function change_signature(html) {
    const editor = root();
    if (!editor) throw new Error('no editor');
    const holder = document.createElement('template');
    holder.innerHTML = String(html || '');
    const block = holder.content.firstElementChild;
    const content = block && holder.content.childElementCount === 1 && block.classList.contains('gmail_signature')
        ? block.innerHTML : holder.innerHTML;
    const existing = Array.from(editor.querySelectorAll('.gmail_signature'))[0];
    if (existing) {
      existing.innerHTML = content;
    } else {
      const signature = document.createElement('div');
      signature.className = 'gmail_signature';
      signature.innerHTML = content;
      editor.appendChild(signature);
    }
    content_changed();
  }
  function style_with_css(args) {
    document.execCommand('styleWithCSS', false, true);
    if (typeof args.font === 'string') {
      exec('fontName', args.font);
    } else if (typeof args.size === 'number' || (typeof args.size === 'string' && args.size !== '')) {
      const px = parseFloat(args.size);
      if (!(px > 0)) throw new Error('bad size');
      wrap_font_size(() => px);
    } else if (typeof args.color === 'string') {
      exec('foreColor', args.color);
    } else {
      throw new Error('style_with_css needs font, size or color');
    }
  }

  const PLAIN = new Set(['bold', 'italic', 'underline', 'strikethrough', 'justifyLeft', 'justifyCenter', 'justifyRight',
    'indent', 'outdent', 'insertOrderedList', 'insertUnorderedList']);

  function run(args) {
    const name = args.command;
    if (PLAIN.has(name)) {
      exec(name === 'strikethrough' ? 'strikeThrough' : name);
      return;
    }
    switch (name) {
      case 'backup_range': {
        const range = current_range();
        saved_range = range ? range.cloneRange() : null;
        return;
      }
      case 'restore_range': restore_saved(); return;
      case 'spacer': return;
      case 'increaseFontSize': wrap_font_size((px) => px + FONT_STEP_PX); return;
      case 'decreaseFontSize': wrap_font_size((px) => px - FONT_STEP_PX); return;
      case 'fontName': case 'fontSize': case 'foreColor': exec(name, args.value); return;
      case 'insert_link': insert_link(args.link); return;
      case 'insert_html': exec('insertHTML', String(args.html === undefined ? '' : args.html)); return;
      case 'change_signature': change_signature(args.html); return;
      case 'style_with_css': style_with_css(args); return;
      default: throw new Error('unknown command ' + name);
    }
  }

  // --- The page functions ---

  // The text being written: the content of the editable root, never the page around it (its
  // head, its policy, the root's own attributes), which is ours and goes into no message.
  window.vlm_html = function () {
    const editor = root();
    return editor ? editor.innerHTML : '';
  };

  window.vlm_focus = function () {
    const editor = root();
    if (!editor) return false;
    editor.focus();
    if (!current_range()) caret_at(true);
    return true;
  };

  window.vlm_initialize = function (base64) {
    const settings = argument(base64);
    const editor = root();
    if (!editor) throw new Error('no editor');
    if (typeof settings.font === 'string' && settings.font !== '') editor.style.fontFamily = settings.font;
    if (typeof settings.size === 'string' && settings.size !== '') {
      editor.style.fontSize = /^[0-9.]+$/.test(settings.size) ? settings.size + 'px' : settings.size;
    }
    if (settings.focus === 1) {
      editor.focus();
      caret_at(true);
    }
    // The settings are the page's starting form, not a change of the text.
    if (observer) observer.takeRecords();
    return true;
  };

  window.vlm_command = function (base64) {
    let args;
    try {
      args = argument(base64);
    } catch (error) {
      return {error: 'bad argument ' + error};
    }
    try {
      run(args || {});
      return {};
    } catch (error) {
      log_error('vlm_command ' + (args && args.command) + ' ' + error);
      return {error: String(error && error.message ? error.message : error)};
    }
  };

  // --- Start ---

  let observer = null;

  function start() {
    const editor = root();
    if (editor) {
      editor.addEventListener('input', content_changed);
      editor.addEventListener('click', link_clicked);
      observer = new MutationObserver(content_changed);
      observer.observe(editor, {childList: true, subtree: true, characterData: true,
        attributes: true});
    }
    document.addEventListener('selectionchange', selection_changed);
    event('composer_doc_ready', 1);
  }
  start();
})();
