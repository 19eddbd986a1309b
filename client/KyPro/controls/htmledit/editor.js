// The editing side of the HTML description editor. It runs in a world of its own,
// apart from the page's: the description is data, and no script of it ever runs.
var kyEdit = (function () {
  'use strict';

  var blockTags = {
    'Normal': 'p', 'Formatted': 'pre', 'Address': 'address',
    'Heading 1': 'h1', 'Heading 2': 'h2', 'Heading 3': 'h3',
    'Heading 4': 'h4', 'Heading 5': 'h5', 'Heading 6': 'h6',
    'Definition Term': 'dt', 'Definition': 'dd'
  };
  var blockNames = {};
  Object.keys(blockTags).forEach(function (name) { blockNames[blockTags[name]] = name; });

  // What the description had around its body, kept as it came.
  var outer = { full: false, doctype: '', htmlAttributes: '', head: '' };
  var savedRange = null;

  function body() { return document.body; }

  function inBody(node) {
    var b = body();
    return !!node && (node === b || b.contains(node));
  }

  function selectionInBody() {
    var s = getSelection();
    return s.rangeCount > 0 && inBody(s.anchorNode) && inBody(s.focusNode);
  }

  // The host hears of every change of the selection or the text through this console line.
  // (No timers here: with the page's scripts off they never fire.)
  function displayChanged() { console.info('kyEdit:display'); }

  document.addEventListener('selectionchange', function () {
    if (selectionInBody()) savedRange = getSelection().getRangeAt(0).cloneRange();
    displayChanged();
  });
  document.addEventListener('input', displayChanged);

  function restoreSelection() {
    if (selectionInBody()) return;
    var s = getSelection();
    s.removeAllRanges();
    if (savedRange && inBody(savedRange.startContainer) && inBody(savedRange.endContainer)) {
      s.addRange(savedRange);
    } else {
      var r = document.createRange();
      r.selectNodeContents(body());
      r.collapse(false);
      s.addRange(r);
    }
  }

  function escapeAttribute(value) {
    return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  }

  function attributesText(element, skip) {
    var text = '';
    for (var i = 0; i < element.attributes.length; ++i) {
      var a = element.attributes[i];
      if (a.name === skip) continue;
      text += ' ' + a.name + '="' + escapeAttribute(a.value) + '"';
    }
    return text;
  }

  function setDocument(html) {
    var parsed = new DOMParser().parseFromString(html, 'text/html');
    outer.head = parsed.head.innerHTML;
    outer.htmlAttributes = attributesText(parsed.documentElement, '');
    outer.doctype = '';
    if (parsed.doctype) {
      var d = parsed.doctype;
      outer.doctype = '<!DOCTYPE ' + d.name + (d.publicId ? ' PUBLIC "' + d.publicId + '"' : '') +
          (d.systemId ? (d.publicId ? '' : ' SYSTEM') + ' "' + d.systemId + '"' : '') + '>';
    }
    // Only a description with something outside its body comes back as a whole document.
    outer.full = outer.head.trim() !== '' || outer.htmlAttributes !== '' || outer.doctype !== '';
    // The description's own style sheets, for the look; the rest of its head is kept aside.
    Array.prototype.slice.call(document.head.querySelectorAll('style[data-description]')).forEach(function (e) {
      e.remove();
    });
    Array.prototype.slice.call(parsed.head.querySelectorAll('style')).forEach(function (e) {
      var copy = document.createElement('style');
      copy.setAttribute('data-description', '');
      copy.textContent = e.textContent;
      document.head.appendChild(copy);
    });
    var b = body();
    Array.prototype.slice.call(b.attributes).forEach(function (a) { b.removeAttribute(a.name); });
    for (var i = 0; i < parsed.body.attributes.length; ++i) {
      var a = parsed.body.attributes[i];
      if (a.name !== 'contenteditable') b.setAttribute(a.name, a.value);
    }
    b.setAttribute('contenteditable', 'true');
    b.innerHTML = parsed.body.innerHTML;
    savedRange = null;
    return true;
  }

  function getDocument() {
    var b = body();
    var text = '<BODY' + attributesText(b, 'contenteditable') + '>' + b.innerHTML + '</BODY>';
    if (!outer.full) return text;
    var head = outer.head.trim() !== '' ? '<HEAD>' + outer.head + '</HEAD>' : '';
    return outer.doctype + '<HTML' + outer.htmlAttributes + '>' + head + text + '</HTML>';
  }

  function selectedTextNodes() {
    var s = getSelection();
    if (!selectionInBody() || s.isCollapsed) return [];
    var r = s.getRangeAt(0);
    var root = r.commonAncestorContainer;
    if (root.nodeType === Node.TEXT_NODE) return [root];
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var nodes = [];
    var n;
    while ((n = walker.nextNode()) && nodes.length < 1000) {
      if (r.intersectsNode(n) && n.data.trim() !== '') nodes.push(n);
    }
    return nodes;
  }

  function firstFamily(family) {
    return family.split(',')[0].trim().replace(/^["']|["']$/g, '');
  }

  function mixed(read) {
    var nodes = selectedTextNodes();
    for (var i = 1; i < nodes.length; ++i) {
      if (read(nodes[i].parentElement) !== read(nodes[0].parentElement)) return true;
    }
    return false;
  }

  function commandStatus(command) {
    var inside = selectionInBody();
    var collapsed = !inside || getSelection().isCollapsed;
    if (command === 'cut') return inside && !collapsed ? 3 : 1;
    if (command === 'copy') return !collapsed ? 3 : 1;
    if (command === 'paste') return inside ? 3 : 1;
    if (!inside) return 1;
    var enabled = false;
    try { enabled = document.queryCommandEnabled(command); } catch (e) { enabled = false; }
    if (!enabled) return 1;
    if (command === 'fontName' && mixed(function (e) { return firstFamily(getComputedStyle(e).fontFamily); })) return 11;
    if (command === 'fontSize' && mixed(function (e) { return getComputedStyle(e).fontSize; })) return 11;
    var pressed = false;
    try { pressed = document.queryCommandState(command); } catch (e) { pressed = false; }
    return pressed ? 7 : 3;
  }

  function commandValue(command) {
    var value = '';
    try { value = String(document.queryCommandValue(command) || ''); } catch (e) { value = ''; }
    if (command === 'fontName') return firstFamily(value);
    if (command === 'formatBlock') return blockNames[value.toLowerCase()] || (value === '' || value === 'div' ? 'Normal' : value);
    return value;
  }

  function states(commands) {
    var result = {};
    commands.forEach(function (c) { result[c] = [commandStatus(c), commandValue(c)]; });
    return result;
  }

  function exec(command, value) {
    if (command === 'formatBlock') {
      var tag = blockTags[value];
      if (!tag) return false;
      value = '<' + tag + '>';
    }
    restoreSelection();
    return document.execCommand(command, false, value === '' ? null : value);
  }

  function focus() {
    body().focus();
    restoreSelection();
    return true;
  }

  return { setDocument: setDocument, getDocument: getDocument, states: states, exec: exec, focus: focus,
           ping: function () { return true; } };
})();
