/* What the settings pages share: the program's action links, and running
   a choice followed by a refresh of the page. */
(function () {
    'use strict';

    /* Every character but A-Z, a-z, 0-9, '-', '.', '_' and '~' as its UTF-8
       bytes in %XX form. */
    function encodeAll(text) {
        return encodeURIComponent(text).replace(/[!'()*]/g, function (c) {
            return '%' + c.charCodeAt(0).toString(16).toUpperCase();
        });
    }

    /* One field of an action text: '%' and '|' kept apart from the
       separators. */
    function encodeField(field) {
        return String(field).replace(/%/g, '%25').replace(/\|/g, '%7C');
    }

    function actionLink(name, fields) {
        var text = name + '(' + (fields || []).map(encodeField).join('|') + ')';
        return 'http://vantile-action/' + encodeAll(text);
    }

    function send(link) {
        document.dispatchEvent(new CustomEvent('programlink', { detail: link }));
    }

    /* Runs the action and then reloads the page's values. */
    function choose(name, fields) {
        send(actionLink(name, fields));
        send(actionLink('RefreshView', []));
    }

    /* Marks one element of a group by aria-checked. */
    function mark(elements, isChecked) {
        Array.prototype.forEach.call(elements, function (element) {
            element.setAttribute('aria-checked', isChecked(element) ? 'true' : 'false');
        });
    }

    function text(key, fallback) {
        return window.QXLocale && typeof window.QXLocale.text === 'function'
            ? window.QXLocale.text(key, fallback) : fallback;
    }

    /* Links in the markup: elements with data-action (and data-fields, '|'
       between fields) run it when clicked, as do Enter and Space on them;
       with data-refresh the page is refreshed afterwards. */
    function bind(root) {
        root.addEventListener('click', function (event) {
            var target = event.target.closest('[data-action]');
            if (!target) {
                return;
            }
            event.preventDefault();
            var fields = target.hasAttribute('data-fields') ? target.getAttribute('data-fields').split('|') : [];
            if (target.hasAttribute('data-refresh')) {
                choose(target.getAttribute('data-action'), fields);
            } else {
                send(actionLink(target.getAttribute('data-action'), fields));
            }
        });
    }

    window.QXSettings = { actionLink: actionLink, choose: choose, mark: mark, text: text, bind: bind };
    document.addEventListener('DOMContentLoaded', function () {
        bind(document);
    });
})();
