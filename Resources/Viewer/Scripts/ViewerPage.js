// The viewer page's functions and listeners. The viewer's web view injects this file into every
// page it shows, in a script world of its own: the page's markup runs no script, and only this
// world can post the "msg" (commands) and "log" messages. Every function that the program calls
// with an argument receives one text, the base64 of the argument's JSON in UTF-8.
//
// Mail content lies inside ".vlm_message_content" boxes and may imitate the page's own controls
// (ids, classes, data attributes): every lookup and every click here skips what lies inside one.
(function () {
  'use strict';

  const COMMANDS = new Set([
    'vlm_label_select', 'vlm_select_message', 'vlm_label_remove', 'vlm_star', 'vlm_reply', 'vlm_reply_all',
    'vlm_forward', 'vlm_save_all_attachment', 'vlm_menu', 'vlm_load_icon', 'vlm_address_menu', 'vlm_expand_thread',
    'vlm_multi_select_archive', 'vlm_multi_select_trash',
  ]);

  function post(name, body) {
    try {
      window.webkit.messageHandlers[name].postMessage(body);
    } catch (error) {
      // no handler: nothing to tell
    }
  }
  function log_error(text) { post('log', {err: String(text)}); }

  function argument(base64) {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return JSON.parse(new TextDecoder('utf-8', {fatal: true}).decode(bytes));
  }

  // True when the element lies in mail content (the content box itself is ours).
  function in_mail(element) {
    const parent = element.parentElement;
    return !!(parent && parent.closest('.vlm_message_content'));
  }
  function ours(selector) {
    return Array.from(document.querySelectorAll(selector)).filter((element) => !in_mail(element));
  }
  function our_id(id) {
    return ours('[id="' + CSS.escape(id) + '"]')[0] || null;
  }
  // The page names messages and addresses by page id: the zguid with every "-" turned into "_".
  function page_id_of(zguid) { return String(zguid || '').replace(/-/g, '_'); }
  function article(page_id) {
    const wanted = page_id_of(page_id);
    return ours('article.vlm_message').find((block) => page_id_of(block.getAttribute('data-vlm-message')) === wanted) || null;
  }
  function part_of(block, selector) {
    return block ? Array.from(block.querySelectorAll(selector)).find((element) => !in_mail(element)) || null : null;
  }

  // Runs a page function, reporting its failure as a log line before it reaches the program.
  function guarded(name, body) {
    return function () {
      try {
        return body.apply(null, arguments);
      } catch (error) {
        log_error(name + ' ' + error);
        throw error;
      }
    };
  }
  function define(name, body) { window[name] = guarded(name, body); }

  function select(page_id, tell) {
    const target = article(page_id);
    if (!target) return false;
    for (const block of ours('article.vlm_message')) block.setAttribute('data-vlm-selected', block === target ? 'true' : 'false');
    target.setAttribute('data-vlm-visible', 'true');
    target.scrollIntoView({block: 'nearest'});
    if (tell) post('msg', {vlm_select_message: page_id_of(page_id)});
    return true;
  }

  // Program to page.
  define('vlm_message_content', (page_id) => {
    const box = part_of(article(String(page_id)), '.vlm_message_content') || our_id('vlm_single_content');
    return box ? box.innerHTML : null;
  });
  define('vlm_select_message', (page_id) => select(String(page_id), true));
  define('vlm_show_quote', (page_id) => {
    const target = article(String(page_id));
    if (target) target.classList.toggle('vlm_show_quote');
    return !!target;
  });
  define('vlm_toggle_header', (page_id, can_collapse) => {
    const target = article(String(page_id));
    if (!target) return false;
    if (can_collapse === true) {
      const visible = target.getAttribute('data-vlm-visible') === 'true';
      target.setAttribute('data-vlm-visible', visible ? 'false' : 'true');
    } else {
      target.classList.toggle('vlm_show_header');
    }
    return true;
  });
  define('vlm_hide_thread_expander', () => {
    const expander = our_id('vlm_thread_expander');
    if (expander) expander.setAttribute('data-vlm-show', '0');
    return true;
  });
  define('vlm_inject_expand_thread', (base64) => {
    const value = argument(base64);
    const holder = our_id('vlm_hidden_messages');
    if (!holder || typeof value.html !== 'string') return false;
    // Markup parsed into a template is inert: its scripts never start.
    const template = document.createElement('template');
    template.innerHTML = value.html;
    holder.appendChild(template.content);
    for (const block of holder.querySelectorAll('article.vlm_message')) {
      if (!in_mail(block)) post('msg', {vlm_load_icon: page_id_of(block.getAttribute('data-vlm-message'))});
    }
    return true;
  });
  define('vlm_updated_thread', (base64) => {
    const marks = argument(base64);
    for (const page_id of Object.keys(marks)) {
      const target = article(page_id);
      if (!target) continue;
      const mark = marks[page_id] || {};
      target.setAttribute('data-vlm-unread', mark.unread === 1 ? '1' : '0');
      target.setAttribute('data-vlm-starred', mark.starred === 1 ? '1' : '0');
      // The star as the render draws it: the filled picture when starred, the outline faded.
      for (const star of target.querySelectorAll('.vlm_star img')) {
        if (in_mail(star)) continue;
        const picture = mark.starred === 1 ? 'icons8-star-selected.svg' : 'icons8-star.svg';
        star.setAttribute('src', star.getAttribute('src').replace(/icons8-star(-selected)?\.svg$/, picture));
        star.style.opacity = mark.starred === 1 ? '1' : '0.2';
      }
    }
    return true;
  });
  define('vlm_updated_label_thread', (base64) => {
    const value = argument(base64);
    const labels = our_id('vlm_labels');
    if (!labels || typeof value.labels !== 'string') return false;
    labels.innerHTML = value.labels;  // chips built and escaped by the program
    return true;
  });
  define('vlm_set_icon', (base64) => {
    const value = argument(base64);
    const path = String(value.icon_path || '');
    if (!path.startsWith('../Icons/') || path.includes('..', 3)) return false;
    const avatar = part_of(article(String(value.message_zguid || '')), '.vlm_avatar');
    if (!avatar) return false;
    avatar.style.backgroundImage = 'url("' + encodeURI(path).replace(/"/g, '%22') + '")';
    return true;
  });
  define('vlm_set_attachment', (base64) => {
    const value = argument(base64);
    const block = article(String(value.message_guid || ''));
    // The copy beside the page: "<attachment folder>/<file>", each part a plain name.
    const parts = String(value.path || '').split('/');
    if (!block || parts.length !== 2 || parts.some((part) => !part || part === '.' || part === '..')) return false;
    const source = parts.map(encodeURIComponent).join('/');
    let shown = false;
    for (const image of block.querySelectorAll('img[id="ATTACH_' + CSS.escape(String(value.attach_guid || '')) + '"]')) {
      image.src = source;
      shown = true;
    }
    return shown;
  });
  define('vlm_spacebar', () => {
    const scroller = document.scrollingElement || document.documentElement;
    if (scroller.scrollTop + window.innerHeight >= scroller.scrollHeight - 2) return true;
    window.scrollBy({top: window.innerHeight * 0.9});
    return false;
  });

  // Page to program: the page's own controls name their command and its value.
  document.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const control = target && target.closest('[data-vlm-command]');
    if (!control || in_mail(control)) return;
    const command = control.getAttribute('data-vlm-command');
    if (!COMMANDS.has(command)) return;
    event.preventDefault();
    if (command === 'vlm_select_message') {
      select(control.getAttribute('data-vlm-message') || '', true);
      return;
    }
    // Messages and addresses by page id; folders by their zguid as it is.
    const value = page_id_of(control.getAttribute('data-vlm-message') || control.getAttribute('data-vlm-address')) ||
                  control.getAttribute('data-vlm-folder') || '1';
    post('msg', {[command]: value});
  });

  post('msg', {mac_doc_ready: '1'});
  for (const block of ours('article.vlm_message')) post('msg', {vlm_load_icon: page_id_of(block.getAttribute('data-vlm-message'))});
})();
