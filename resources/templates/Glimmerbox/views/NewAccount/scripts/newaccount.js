/* The site lists: the program adds one card per site into the group of the
   site's category; a card opens the next step of adding an account. */
(function () {
    'use strict';

    function card(displayName, info, fields, disabled) {
        var item = document.createElement('li');
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'qx-card qx-site';
        button.setAttribute('data-action', 'ShowView');
        button.setAttribute('data-fields', fields.join('|'));
        button.disabled = !!disabled;
        var badge = document.createElement('span');
        badge.className = 'qx-site-badge';
        badge.setAttribute('aria-hidden', 'true');
        badge.textContent = displayName.charAt(0).toUpperCase();
        var text = document.createElement('span');
        text.className = 'qx-site-text';
        var title = document.createElement('span');
        title.className = 'qx-card-title';
        title.textContent = displayName;
        text.appendChild(title);
        if (info) {
            var detail = document.createElement('span');
            detail.className = 'qx-site-info';
            detail.textContent = info;
            text.appendChild(detail);
        }
        button.appendChild(badge);
        button.appendChild(text);
        item.appendChild(button);
        return item;
    }

    function group(id) {
        var section = document.getElementById(id);
        if (section) {
            section.hidden = false;
        }
        return section ? section.querySelector('ul') : null;
    }

    /* A photo site of the list, in the group of its category. */
    function addSite(uniqueName, displayName, categoryId) {
        var list = group(categoryId);
        if (list) {
            var item = card(displayName, '', ['NewAccount', uniqueName], false);
            item.firstChild.setAttribute('data-site', uniqueName);
            list.appendChild(item);
        }
    }

    /* A site whose people can be followed; disabled without an own account. */
    function addSubscription(uniqueName, displayName, info, disabled) {
        var list = group('photo-sites-others');
        if (list) {
            var item = card(displayName, disabled ? info : '', ['NewAccount', uniqueName, 'Others'], disabled);
            item.firstChild.setAttribute('data-site', uniqueName);
            list.appendChild(item);
        }
    }

    function showOthers() {
        var section = document.getElementById('photo-sites-following');
        if (section) {
            section.hidden = false;
        }
    }

    window.QXNewAccount = { addSite: addSite, addSubscription: addSubscription, showOthers: showOthers };
})();
