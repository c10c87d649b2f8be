/* A page that lists the slideshow's filters or transitions: a "Random"
   choice first, then one row per item as the program adds them, the
   current one marked. The action that a choice runs is the body's
   data-action; the choice's unique name is its one field. */
(function () {
    'use strict';
    var anySelected = false;

    function row(uniqueName, label, selected) {
        var item = document.createElement('li');
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'qx-row qx-choice';
        button.setAttribute('role', 'radio');
        button.setAttribute('aria-checked', selected ? 'true' : 'false');
        button.setAttribute('data-name', uniqueName);
        button.setAttribute('data-action', document.body.getAttribute('data-action'));
        button.setAttribute('data-fields', uniqueName);
        button.setAttribute('data-refresh', '');
        var mark = document.createElement('span');
        mark.className = 'qx-choice-mark';
        mark.setAttribute('aria-hidden', 'true');
        mark.innerHTML = '<svg viewBox="0 0 24 24"><path d="M9 16.2 4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z"/></svg>';
        var text = document.createElement('span');
        text.className = 'qx-row-label';
        text.textContent = label;
        button.appendChild(mark);
        button.appendChild(text);
        item.appendChild(button);
        return item;
    }

    /* One item from the program; `last` is true for the last one. */
    function add(uniqueName, displayName, unused, last, selected) {
        var list = document.getElementById('choices');
        list.appendChild(row(uniqueName, displayName, selected));
        anySelected = anySelected || selected;
        if (last) {
            var random = document.querySelector('[data-name=""]');
            random.setAttribute('aria-checked', anySelected ? 'false' : 'true');
        }
    }

    document.addEventListener('DOMContentLoaded', function () {
        var random = row('', 'Random', false);
        random.querySelector('.qx-row-label').setAttribute('data-qx-text', 'choice.random');
        document.getElementById('choices').appendChild(random);
    });
    window.QXChoices = { add: add };
})();
