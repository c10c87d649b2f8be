/* The home page: one tile per linked account, the offer to add one when
   there is none, the edit mode with its remove dialogs, and the notice of
   a newer release. The program fills the page through the snippets of the
   "js" folder, which call the functions of window.QXHome.

   Texts that are not the program's own (account names) arrive escaped for
   HTML and are only ever put into markup as such; links and picture
   addresses arrive ready made (percent-encoded) and are set as attributes. */
(function () {
    'use strict';

    var editDialog = null; /* the open dialog's opener, to give focus back */

    function byId(id) {
        return document.getElementById(id);
    }

    function isSafeLink(link) {
        return typeof link === 'string' && link.indexOf('http://vantile-action/') === 0;
    }

    function isSafePicture(url) {
        return typeof url === 'string' && url.indexOf('file:///') === 0;
    }

    function pictureMarkup(account) {
        if (isSafePicture(account.picture)) {
            return '<span class="home-picture"><img alt="" draggable="false"></span>';
        }
        return '<span class="home-picture home-picture-none" aria-hidden="true"></span>';
    }

    /* The sites whose accounts are folders: their name is the folder's path,
       and the tile leads with the folder's own name. */
    var FOLDER_SITES = ['Folder', 'WinGoogleDrive', 'WiniCloudPhotos'];

    /* The last part of a path given as HTML text ('/' is never escaped). */
    function folderNameHtml(pathHtml) {
        var trimmed = pathHtml.replace(/\/+$/, '');
        var at = trimmed.lastIndexOf('/');
        return at >= 0 && at < trimmed.length - 1 ? trimmed.substring(at + 1) : '';
    }

    function namesMarkup(account) {
        var isFolder = FOLDER_SITES.indexOf(account.siteUniqueName) >= 0;
        var shortName = isFolder ? folderNameHtml(account.displayNameHtml) : '';
        return '<span class="qx-card-body">' +
            '<span class="qx-card-title home-name">' + (shortName || account.displayNameHtml) + '</span>' +
            (shortName ? '<span class="qx-card-subtitle home-detail">' + account.displayNameHtml + '</span>' : '') +
            '<span class="qx-card-subtitle home-site">' + account.siteDisplayNameHtml + '</span>' +
            '</span>';
    }

    function setPicture(tile, account) {
        var image = tile.querySelector('img');
        if (!image) {
            return;
        }
        image.addEventListener('error', function () {
            image.parentNode.classList.add('home-picture-none');
            image.remove();
        });
        image.src = account.picture;
    }

    function addAccount(account) {
        var list = byId('accounts');
        var item = document.createElement('li');
        item.className = 'home-item';
        item.setAttribute('data-account', String(account.index));
        item.setAttribute('data-site', account.siteUniqueName);

        if (!account.edit) {
            var tile = document.createElement('a');
            tile.className = 'qx-card home-tile';
            tile.innerHTML = pictureMarkup(account) + namesMarkup(account);
            if (isSafeLink(account.link)) {
                tile.setAttribute('href', account.link);
            }
            setPicture(tile, account);
            item.appendChild(tile);
        } else {
            var card = document.createElement('div');
            card.className = 'qx-card home-tile home-tile-edit';
            card.innerHTML = pictureMarkup(account) + namesMarkup(account) +
                '<span class="home-tile-actions"></span>';
            setPicture(card, account);
            var actions = card.querySelector('.home-tile-actions');
            var edit = account.edit;
            actions.appendChild(makeButton('home-remove-cache', edit.removeCache, function (opener) {
                openDialog(opener, {
                    nameHtml: account.displayNameHtml,
                    kind: 'removeCache',
                    title: edit.confirmRemoveCache,
                    text: '',
                    cancel: edit.cancel,
                    confirm: edit.clear,
                    link: edit.removeCacheLink
                });
            }));
            actions.appendChild(makeButton('home-remove-account qx-danger', edit.removeAccount, function (opener) {
                openDialog(opener, {
                    nameHtml: account.displayNameHtml,
                    kind: edit.dialog === 'delAccountsDialog' ? 'removeAccounts' : 'removeAccount',
                    title: edit.confirmRemoveAccount,
                    text: edit.confirmRemoveAccountText,
                    othersHtml: edit.dialog === 'delAccountsDialog' ? edit.othersHtml : '',
                    cancel: edit.cancel,
                    confirm: edit.remove,
                    link: edit.removeAccountLink
                });
            }));
            item.appendChild(card);
        }
        list.appendChild(item);
    }

    function makeButton(className, label, onClick) {
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'qx-button ' + className;
        button.textContent = label;
        button.addEventListener('click', function () {
            onClick(button);
        });
        return button;
    }

    function accountsComplete(state) {
        var home = byId('home');
        home.classList.add('home-filled');
        home.classList.toggle('home-empty', !state.hasAccount);
        if (state.edit) {
            home.classList.add('home-editing');
            byId('edit-actions').hidden = false;
            byId('edit-hint').hidden = !state.hasAccount;
            var removeAll = byId('remove-all');
            removeAll.textContent = state.edit.removeAllCache;
            removeAll.hidden = !state.hasAccount;
            removeAll.onclick = function () {
                openDialog(removeAll, {
                    kind: 'removeAllCache',
                    title: state.edit.confirmRemoveAllCache,
                    text: '',
                    cancel: state.edit.cancel,
                    confirm: state.edit.clear,
                    link: state.edit.removeAllCacheLink
                });
            };
        }
        var first = document.querySelector('.home-tile, .home-tile-edit button, #create-link');
        if (first && !document.querySelector(':focus')) {
            first.focus({ preventScroll: true });
        }
    }

    function showCreatePrompt(prompt) {
        var link = byId('create-link');
        link.textContent = prompt.text;
        if (isSafeLink(prompt.link)) {
            link.setAttribute('href', prompt.link);
        }
        byId('create').hidden = false;
    }

    function showUpdate(text) {
        byId('update-text').textContent = text;
        byId('update').hidden = false;
    }

    /* The dialogs: one layer, filled for the question asked. */
    function openDialog(opener, dialog) {
        var backdrop = byId('dialog-backdrop');
        var box = byId('dialog');
        box.setAttribute('data-kind', dialog.kind);
        byId('dialog-title').textContent = dialog.title;
        var name = byId('dialog-name');
        name.innerHTML = dialog.nameHtml || '';
        name.hidden = !dialog.nameHtml;
        var text = byId('dialog-text');
        text.textContent = dialog.text;
        text.hidden = !dialog.text;
        var others = byId('dialog-others');
        others.innerHTML = dialog.othersHtml || '';
        others.hidden = !dialog.othersHtml;
        byId('dialog-cancel').textContent = dialog.cancel;
        var confirm = byId('dialog-confirm');
        confirm.textContent = dialog.confirm;
        if (isSafeLink(dialog.link)) {
            confirm.setAttribute('href', dialog.link);
        } else {
            confirm.removeAttribute('href');
        }
        editDialog = opener;
        backdrop.hidden = false;
        document.body.classList.add('home-dialog-open');
        byId('dialog-cancel').focus();
    }

    function closeDialog() {
        var backdrop = byId('dialog-backdrop');
        if (backdrop.hidden) {
            return;
        }
        backdrop.hidden = true;
        document.body.classList.remove('home-dialog-open');
        if (editDialog && document.contains(editDialog)) {
            editDialog.focus();
        }
        editDialog = null;
    }

    function dialogFocusables() {
        return [byId('dialog-cancel'), byId('dialog-confirm')];
    }

    /* Arrow keys move between tiles in reading order and by rows. */
    function moveInGrid(current, key) {
        var tiles = Array.prototype.slice.call(document.querySelectorAll('.home-item'));
        var from = current.closest('.home-item');
        var index = tiles.indexOf(from);
        if (index < 0) {
            return false;
        }
        var target = -1;
        if (key === 'ArrowRight') {
            target = index + 1;
        } else if (key === 'ArrowLeft') {
            target = index - 1;
        } else {
            var top = from.offsetTop;
            var left = from.offsetLeft;
            var best = -1;
            var bestDistance = Infinity;
            tiles.forEach(function (tile, i) {
                var below = tile.offsetTop > top;
                var above = tile.offsetTop < top;
                if ((key === 'ArrowDown' && below) || (key === 'ArrowUp' && above)) {
                    var distance = Math.abs(tile.offsetTop - top) * 10000 + Math.abs(tile.offsetLeft - left);
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
            });
            target = best;
        }
        if (target < 0 || target >= tiles.length) {
            return false;
        }
        var focusable = tiles[target].querySelector('a.home-tile, button');
        if (focusable) {
            focusable.focus();
            focusable.scrollIntoView({ block: 'nearest' });
        }
        return true;
    }

    document.addEventListener('keydown', function (event) {
        var open = !byId('dialog-backdrop').hidden;
        if (open) {
            if (event.key === 'Escape') {
                event.preventDefault();
                closeDialog();
            } else if (event.key === 'Tab') {
                var items = dialogFocusables();
                var at = items.indexOf(document.activeElement);
                var next = event.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : (at + 1) % items.length;
                event.preventDefault();
                items[next].focus();
            }
            return;
        }
        if (['ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown'].indexOf(event.key) >= 0 && document.activeElement &&
            document.activeElement.closest && document.activeElement.closest('.home-item')) {
            if (moveInGrid(document.activeElement, event.key)) {
                event.preventDefault();
            }
        }
    });

    document.addEventListener('DOMContentLoaded', function () {
        byId('dialog-cancel').addEventListener('click', closeDialog);
        byId('dialog-backdrop').addEventListener('click', function (event) {
            if (event.target === byId('dialog-backdrop')) {
                closeDialog();
            }
        });
        /* The program runs the action; the page closes the question. */
        byId('dialog-confirm').addEventListener('click', function () {
            window.setTimeout(closeDialog, 0);
        });
    });

    window.QXHome = {
        addAccount: addAccount,
        accountsComplete: accountsComplete,
        showCreatePrompt: showCreatePrompt,
        showUpdate: showUpdate,
        closeDialog: closeDialog
    };
})();
