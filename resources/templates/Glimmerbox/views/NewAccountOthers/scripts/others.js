/* The steps of following another person's photos. The program calls one
   of the functions below once the page has loaded, with the site, the
   user's own accounts of it ({ uid, dsp } entries) and what the step needs;
   every name arrives as a string and goes into the page as text only. A
   choice runs "CreatePhotoAccountOthers(<site>|<person>|<own account>)". */
(function () {
    'use strict';

    var shown = null;

    function byId(id) {
        return document.getElementById(id);
    }

    function text(key, fallback) {
        return window.QXSettings ? window.QXSettings.text(key, fallback) : fallback;
    }

    /* A localised text with every %1% replaced by `value`. */
    function format(key, fallback, value) {
        return text(key, fallback).split('%1%').join(value);
    }

    function send(name, fields) {
        document.dispatchEvent(new CustomEvent('programlink', {
            detail: window.QXSettings.actionLink(name, fields)
        }));
    }

    function initial(name) {
        var first = Array.from(String(name).trim())[0];
        return first ? first.toUpperCase() : '?';
    }

    /* Entries as the program writes them; anything else is left out. */
    function entries(list) {
        return (Array.isArray(list) ? list : []).filter(function (entry) {
            return entry && typeof entry.uid === 'string' && typeof entry.dsp === 'string';
        });
    }

    function showSite(siteName) {
        byId('site-badge').textContent = initial(siteName);
        byId('site-name').textContent = siteName;
    }

    /* The own account through which the person is followed: a choice when
       the user has several. */
    function fillOwn(own) {
        var select = byId('own');
        if (!select) {
            return;
        }
        select.textContent = '';
        own.forEach(function (account) {
            var option = document.createElement('option');
            option.value = account.uid;
            option.textContent = account.dsp || account.uid;
            select.appendChild(option);
        });
        byId('own-choice').hidden = own.length < 2;
    }

    function chosenOwn(own) {
        var select = byId('own');
        return select && select.value ? select.value : own[0].uid;
    }

    /* The user has no own account of the site: say so, offer going back. */
    function showMissing(title, description) {
        ['person-form', 'friends'].forEach(function (id) {
            if (byId(id)) {
                byId(id).hidden = true;
            }
        });
        byId('no-own-title').textContent = title;
        byId('no-own-text').textContent = description;
        byId('no-own').hidden = false;
        byId('no-own-back').focus();
    }

    function missingForSite(siteName) {
        showMissing(format('others.noOwn.title', 'No %1% account yet', siteName),
                    format('others.noOwn.text', 'To follow someone on %1%, first add your own %1% account.',
                           siteName));
    }

    /* The texts made from localised ones again once the page's texts have
       arrived. */
    document.addEventListener('qxlocale', function () {
        if (shown && shown.missing) {
            missingForSite(shown.siteName);
        }
    });

    /* The step's page for the site: false, with the reason shown, when the
       user has no own account of the site. */
    function start(siteName, missing) {
        shown = { siteName: siteName, missing: missing };
        showSite(siteName);
        if (missing) {
            missingForSite(siteName);
        }
        return !missing;
    }

    function onSubmit(form, person, own, site) {
        form.addEventListener('submit', function (event) {
            event.preventDefault();
            var value = person();
            if (value) {
                send('CreatePhotoAccountOthers', [site, value, chosenOwn(own)]);
            }
        });
    }

    /* Step 1: the person's profile address or user id. */
    function inputAccountUrl(site, siteName, label, description, list) {
        var own = entries(list);
        if (!start(siteName, own.length === 0)) {
            return;
        }
        var input = byId('person');
        var add = byId('add');
        byId('person-label').textContent = label;
        byId('person-help').textContent = description;
        byId('person-help').hidden = !description;
        fillOwn(own);
        input.addEventListener('input', function () {
            add.disabled = input.value.trim() === '';
        });
        onSubmit(byId('person-form'), function () {
            return input.value.trim();
        }, own, site);
        byId('person-form').hidden = false;
        input.focus();
    }

    function friendCard(site, friend, owner) {
        var item = document.createElement('li');
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'qx-card qx-site qx-person';
        button.setAttribute('data-uid', friend.uid);
        var badge = document.createElement('span');
        badge.className = 'qx-site-badge';
        badge.setAttribute('aria-hidden', 'true');
        badge.textContent = initial(friend.dsp);
        var name = document.createElement('span');
        name.className = 'qx-card-title';
        name.textContent = friend.dsp;
        button.appendChild(badge);
        button.appendChild(name);
        button.addEventListener('click', function () {
            send('CreatePhotoAccountOthers', [site, friend.uid, owner.uid]);
        });
        item.appendChild(button);
        item.setAttribute('data-name', friend.dsp.toLocaleLowerCase());
        return item;
    }

    function applyFilter() {
        var query = byId('filter').value.trim().toLocaleLowerCase();
        var items = document.querySelectorAll('#friend-groups li');
        var visible = 0;
        Array.prototype.forEach.call(items, function (item) {
            item.hidden = query !== '' && item.getAttribute('data-name').indexOf(query) < 0;
            visible += item.hidden ? 0 : 1;
        });
        Array.prototype.forEach.call(document.querySelectorAll('#friend-groups section'), function (group) {
            group.hidden = !group.querySelector('li:not([hidden])');
        });
        byId('no-match').hidden = items.length === 0 || visible > 0;
    }

    /* Step 2: one of the friends of the user's own accounts. */
    function selectAccountsList(site, siteName, label, description, list, ownCount) {
        var own = entries(list);
        if (!start(siteName, ownCount === 0)) {
            return;
        }
        byId('friends-help').textContent = description || label;
        var groups = byId('friend-groups');
        var count = 0;
        own.forEach(function (owner) {
            var friends = entries(owner.friends);
            if (friends.length === 0) {
                return;
            }
            var section = document.createElement('section');
            var title = document.createElement('h2');
            title.className = 'qx-section-title';
            title.textContent = owner.dsp || owner.uid;
            title.hidden = own.length < 2;
            var grid = document.createElement('ul');
            grid.className = 'qx-grid qx-person-grid';
            friends.forEach(function (friend) {
                grid.appendChild(friendCard(site, friend, owner));
            });
            count += friends.length;
            section.appendChild(title);
            section.appendChild(grid);
            groups.appendChild(section);
        });
        byId('no-friends').hidden = count > 0;
        byId('filter').parentNode.hidden = count < 2;
        byId('filter').addEventListener('input', applyFilter);
        byId('friends').hidden = false;
    }

    /* Step 3: a person already chosen, to confirm. */
    function withAccountUid(site, siteName, list, uid, name) {
        var own = entries(list);
        if (!start(siteName, own.length === 0)) {
            return;
        }
        byId('person-badge').textContent = initial(name || uid);
        byId('person-name').textContent = name || uid;
        fillOwn(own);
        onSubmit(byId('person-form'), function () {
            return uid;
        }, own, site);
        byId('person-form').hidden = false;
        byId('add').focus();
    }

    /* Step 3 without an own account: the program's own texts. */
    function confirm(title, description, goBack) {
        shown = null;
        byId('site-badge').parentNode.hidden = true;
        var back = byId('no-own-back');
        back.removeAttribute('data-qx-text');
        back.textContent = goBack;
        showMissing(title, description);
    }

    window.QXOthers = {
        inputAccountUrl: inputAccountUrl,
        selectAccountsList: selectAccountsList,
        withAccountUid: withAccountUid,
        confirm: confirm
    };
})();
