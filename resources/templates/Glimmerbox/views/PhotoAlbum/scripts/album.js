/* The album page's own script: the grid of date groups and tiles that the
   program's snippets (js/) fill, the tile size, keyboard navigation and the
   request for more results when the end of the grid comes near.

   Every value from outside the program (titles, addresses, styles) arrives
   as a script string and goes into the page as a property: textContent,
   src, href, style.cssText. Nothing is parsed as markup except the group
   headings, which the program writes itself from digits and fixed words. */
(function () {
    'use strict';

    var LOAD_NEXT_LINK = 'http://vantile-action/RefreshView%28LoadNextItem%29';
    var ALBUMS = 'albums'; /* the group key of the folder tiles */

    var grid = null;
    var hasNext = false;
    var nextAsked = false;
    var groupsAscending = true;

    function byId(id) {
        return document.getElementById(id);
    }

    /* The snippets run after the document has loaded; the grid is looked
       up on first use. */
    function theGrid() {
        if (!grid) {
            grid = byId('grid');
        }
        return grid;
    }

    function text(key, fallback) {
        return window.QXLocale ? window.QXLocale.text(key, fallback) : fallback;
    }

    function programLink(url) {
        document.dispatchEvent(new CustomEvent('programlink', { detail: url }));
    }

    function loaded() {
        var status = byId('status');
        if (status) {
            status.hidden = true;
        }
        var page = byId('page');
        if (page) {
            page.removeAttribute('aria-busy');
        }
    }

    /* The order of the groups: the folders (albums) first, as the program
       hands them over before the photos; then the date groups, whose keys
       sort as digits, earliest first or latest first. The group without a
       date (empty key) goes where the program's own date order puts
       photos without a date: after the dated ones, or before them when the
       latest come first. */
    function comesBefore(key, other) {
        if (key === other || other === ALBUMS) {
            return false;
        }
        if (key === ALBUMS) {
            return true;
        }
        if (key === '' || other === '') {
            return groupsAscending ? other === '' : key === '';
        }
        return groupsAscending ? key < other : key > other;
    }

    function findGroup(key) {
        var groups = grid.children;
        for (var i = 0; i < groups.length; i++) {
            if (groups[i].dataset.key === key) {
                return groups[i];
            }
        }
        return null;
    }

    function makeGroup(key, heading, grouping) {
        var group = document.createElement('section');
        group.className = 'album-group';
        group.dataset.key = key;
        group.setAttribute('role', 'group');
        var head = document.createElement('h2');
        head.className = 'album-group-heading';
        if (grouping && heading) {
            head.innerHTML = heading; /* the program's own markup: digits and fixed words */
        } else if (grouping && key === '') {
            head.textContent = text('album.noDate', 'No date');
        }
        var tiles = document.createElement('div');
        tiles.className = 'album-tiles';
        group.appendChild(head);
        group.appendChild(tiles);
        var before = null;
        var groups = grid.children;
        for (var i = 0; i < groups.length; i++) {
            if (comesBefore(key, groups[i].dataset.key)) {
                before = groups[i];
                break;
            }
        }
        grid.insertBefore(group, before);
        return group;
    }

    function makeTile(id, index, label) {
        var tile = document.createElement('a');
        tile.className = 'album-tile empty';
        tile.id = id;
        tile.dataset.index = String(index);
        tile.setAttribute('role', 'listitem');
        tile.setAttribute('aria-label', label);
        tile.tabIndex = 0;
        var frame = document.createElement('div');
        frame.className = 'album-frame';
        tile.appendChild(frame);
        return tile;
    }

    /* Puts a new tile into `tiles` in the order of the program's indices,
       which is the order the slider and the slideshow step through: batches
       of tiles may arrive out of turn. */
    function placeTile(tiles, tile) {
        var index = Number(tile.dataset.index);
        var before = null;
        for (var i = tiles.children.length - 1; i >= 0; i--) {
            if (Number(tiles.children[i].dataset.index) < index) {
                break;
            }
            before = tiles.children[i];
        }
        tiles.insertBefore(tile, before);
    }

    /* Shows `url` in the tile's frame, placed by `style`. */
    function showPicture(tile, url, style) {
        var frame = tile.firstChild;
        var img = frame.querySelector('img');
        if (!img) {
            img = document.createElement('img');
            img.alt = '';
            img.decoding = 'async';
            img.addEventListener('load', function () {
                img.classList.add('shown');
                tile.classList.remove('empty');
            });
            frame.appendChild(img);
        }
        img.style.cssText = style;
        if (img.getAttribute('src') !== url) {
            img.src = url;
        }
    }

    function watchForMore() {
        var more = byId('more');
        if (!more || !('IntersectionObserver' in window)) {
            return;
        }
        var observer = new IntersectionObserver(function (entries) {
            for (var i = 0; i < entries.length; i++) {
                if (entries[i].isIntersecting) {
                    askForMore();
                }
            }
        }, { rootMargin: '1200px 0px' });
        observer.observe(more);
    }

    function askForMore() {
        if (hasNext && !nextAsked) {
            nextAsked = true;
            programLink(LOAD_NEXT_LINK);
        }
    }

    /* Arrow keys move between tiles: left and right in reading order, up
       and down to the tile above or below. Enter opens a tile (it is a
       link). */
    function onKey(event) {
        var tile = document.activeElement;
        if (!tile || !tile.classList || !tile.classList.contains('album-tile')) {
            if ((event.key === 'ArrowDown' || event.key === 'ArrowRight') && grid) {
                var first = grid.querySelector('.album-tile');
                if (first) {
                    first.focus();
                    event.preventDefault();
                }
            }
            return;
        }
        var tiles = Array.prototype.slice.call(grid.querySelectorAll('.album-tile'));
        var at = tiles.indexOf(tile);
        var target = null;
        var box = tile.getBoundingClientRect();
        if (event.key === 'ArrowRight') {
            target = tiles[at + 1];
        } else if (event.key === 'ArrowLeft') {
            target = tiles[at - 1];
        } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            var down = event.key === 'ArrowDown';
            var best = null;
            var bestScore = Infinity;
            for (var i = down ? at + 1 : at - 1; down ? i < tiles.length : i >= 0; i += down ? 1 : -1) {
                var other = tiles[i].getBoundingClientRect();
                var rowGap = down ? other.top - box.bottom : box.top - other.bottom;
                if (rowGap < -1) {
                    continue;
                }
                if (best && rowGap > bestScore + box.height) {
                    break;
                }
                var score = rowGap * 4 + Math.abs(other.left - box.left);
                if (score < bestScore) {
                    bestScore = score;
                    best = tiles[i];
                }
            }
            target = best;
        }
        if (target) {
            target.focus();
            target.scrollIntoView({ block: 'nearest' });
            event.preventDefault();
        }
    }

    var album = {
        /* The tile size in device-independent pixels; 0 keeps the size. */
        setThumbnailSize: function (size) {
            if (size > 0) {
                document.documentElement.style.setProperty('--tile-size', size + 'px');
            }
            return true;
        },

        /* Empty photo tiles: `groups` is a list of {uid, dsp, items: [{uid}]}
           (uid: the group key and the item index). */
        addEmptyItems: function (groups, grouping, ascending, more) {
            theGrid();
            groupsAscending = ascending === true;
            hasNext = more === true;
            nextAsked = false;
            var label = text('album.photo', 'Photo');
            for (var g = 0; g < groups.length; g++) {
                var entry = groups[g];
                var key = String(entry.uid);
                var group = findGroup(key) || makeGroup(key, String(entry.dsp), grouping);
                var tiles = group.lastChild;
                for (var i = 0; i < entry.items.length; i++) {
                    var index = String(entry.items[i].uid);
                    if (!byId('tile-' + index)) {
                        placeTile(tiles, makeTile('tile-' + index, index, label));
                    }
                }
            }
            if (grid.querySelector('.album-tile')) {
                loaded();
            }
        },

        /* The first picture of a photo tile and its link to the slider. */
        setItemPicture: function (index, url, style, action) {
            var tile = byId('tile-' + index);
            if (!tile) {
                return;
            }
            tile.href = action;
            showPicture(tile, url, style);
        },

        /* The photo's real thumbnail in place of its preview. */
        updateItemPicture: function (index, url, style) {
            var tile = byId('tile-' + index);
            if (tile) {
                showPicture(tile, url, style);
            }
        },

        /* Empty album tiles start .. start + count - 1; no albums and no
           photos at all shows the empty note. */
        addEmptyAlbums: function (start, count) {
            theGrid().classList.add('albums');
            var group = findGroup(ALBUMS) || makeGroup(ALBUMS, '', false);
            var tiles = group.lastChild;
            for (var i = start; i < start + count; i++) {
                if (!byId('album-' + i)) {
                    placeTile(tiles, makeTile('album-' + i, i, text('album.album', 'Album')));
                }
            }
            loaded();
            if (!grid.querySelector('.album-tile')) {
                byId('empty').hidden = false;
            }
        },

        /* The album's folder cannot be found or opened: the note says so in
           place of the empty album's words. */
        showFolderMissing: function () {
            loaded();
            var note = byId('empty');
            note.querySelector('.album-empty-title').textContent =
                text('album.folderMissing', 'The folder of this album cannot be found or opened.');
            note.querySelector('.qx-muted').textContent =
                text('album.folderMissingHint',
                     'It may have been moved, renamed or removed, or it may not be readable.');
            note.classList.add('folder-missing');
            note.hidden = false;
        },

        /* An album tile's picture, link and title (shown as plain text). */
        setAlbum: function (index, url, style, action, title) {
            var tile = byId('album-' + index);
            if (!tile) {
                return;
            }
            tile.href = action;
            tile.setAttribute('aria-label', title);
            tile.title = title;
            var caption = tile.querySelector('.album-title');
            if (!caption) {
                caption = document.createElement('span');
                caption.className = 'album-title';
                tile.appendChild(caption);
            }
            caption.textContent = title;
            showPicture(tile, url, style);
        }
    };

    window.QXAlbum = album;
    window.setThumbnailSize = album.setThumbnailSize;

    document.addEventListener('DOMContentLoaded', function () {
        theGrid();
        document.addEventListener('keydown', onKey);
        watchForMore();
    });
})();
