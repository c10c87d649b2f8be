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
    var groupsHeaded = false; /* date grouping on: groups have headings */

    /* A group's tiles sit in blocks of whole rows (.album-rows), each block
       a grid of its own, every block but the group's last as full as the
       others. The style sheet lets the browser skip a block of photos away
       from the view: a new batch of tiles, a new picture, a frame of the
       placeholders' shimmer and a scroll cost about what the blocks near
       the view cost, even with tens of thousands of tiles in one group.
       The page gives the grid its number of tiles a row (--columns), so
       the blocks' rows are the rows the grid would have; when that number
       changes (the page's width, the tile size or the gap between tiles)
       the tiles are dealt into new blocks. */
    var TILES_PER_BLOCK = 100; /* about; always whole rows */
    var columns = 0; /* tiles a row; 0 until the grid is measured */
    var blockSize = 0; /* tiles in a full block */
    var gridWidth = 0;
    var ruler = null; /* as wide as a tile and the gap after it, as high as the gap */
    var tilePitch = 0;
    var tileGap = 0;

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

    /* The folder has listed tiles: a note that it could not be found or
       opened (a share that failed the first look and answered right after)
       no longer holds. */
    function folderListed() {
        var note = byId('empty');
        if (note && note.classList.contains('folder-missing')) {
            note.hidden = true;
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

    function tileIndex(tile) {
        return Number(tile.dataset.index);
    }

    function makeBlock() {
        var block = document.createElement('div');
        block.className = 'album-rows';
        return block;
    }

    /* The block's height while it is skipped: its number of rows. */
    function sizeBlock(block) {
        var rows = String(Math.ceil(block.childElementCount / columns));
        if (block.style.getPropertyValue('--rows') !== rows) {
            block.style.setProperty('--rows', rows);
        }
    }

    /* Deals the tiles of a group's `box` into full blocks, in their order. */
    function dealTiles(box) {
        var tiles = box.querySelectorAll('.album-tile');
        var blocks = document.createDocumentFragment();
        var block = null;
        for (var i = 0; i < tiles.length; i++) {
            if (!block || block.childElementCount === blockSize) {
                if (block) {
                    sizeBlock(block);
                }
                block = blocks.appendChild(makeBlock());
            }
            block.appendChild(tiles[i]);
        }
        if (block) {
            sizeBlock(block);
        }
        box.textContent = '';
        box.appendChild(blocks);
    }

    function setColumns(count) {
        if (count === columns) {
            return;
        }
        columns = count;
        blockSize = columns * Math.max(1, Math.round(TILES_PER_BLOCK / columns));
        grid.style.setProperty('--columns', String(columns));
        var focused = document.activeElement;
        var boxes = grid.querySelectorAll('.album-tiles');
        for (var i = 0; i < boxes.length; i++) {
            dealTiles(boxes[i]);
        }
        if (focused && focused !== document.activeElement && grid.contains(focused)) {
            focused.focus({ preventScroll: true });
        }
    }

    /* The number of tiles a row as the grid would lay them out; a page
       that is not shown (no width) keeps its blocks. */
    function measureColumns() {
        if (tilePitch > 0 && gridWidth > 0) {
            setColumns(Math.max(1, Math.floor((gridWidth + tileGap) / tilePitch + 1e-6)));
        }
    }

    function watchColumns() {
        ruler = document.createElement('div');
        ruler.className = 'album-ruler';
        ruler.setAttribute('aria-hidden', 'true');
        grid.parentNode.appendChild(ruler);
        if (!('ResizeObserver' in window)) {
            return;
        }
        var observer = new ResizeObserver(function (entries) {
            for (var i = 0; i < entries.length; i++) {
                var box = entries[i].contentRect;
                if (entries[i].target === ruler) {
                    tilePitch = box.width;
                    tileGap = box.height;
                } else {
                    gridWidth = box.width;
                }
            }
            measureColumns();
        });
        observer.observe(grid);
        observer.observe(ruler);
    }

    /* Before the first report of the sizes, they are read once. */
    function knowColumns() {
        if (columns > 0) {
            return;
        }
        if (!ruler) {
            watchColumns();
        }
        var box = ruler.getBoundingClientRect();
        tilePitch = box.width;
        tileGap = box.height;
        gridWidth = grid.getBoundingClientRect().width;
        measureColumns();
        if (columns === 0) {
            setColumns(1);
        }
    }

    /* Puts a new tile into the group's `box` in the order of the program's
       indices, which is the order the slider and the slideshow step
       through: batches of tiles may arrive out of turn. A block that grows
       past full hands its last tile on to the next. */
    function placeTile(box, tile) {
        knowColumns();
        var index = tileIndex(tile);
        var blocks = box.children;
        var at = blocks.length - 1;
        while (at > 0 && tileIndex(blocks[at].firstElementChild) >= index) {
            at--;
        }
        var block = at >= 0 ? blocks[at] : box.appendChild(makeBlock());
        var before = null;
        for (var i = block.children.length - 1; i >= 0; i--) {
            if (tileIndex(block.children[i]) < index) {
                break;
            }
            before = block.children[i];
        }
        block.insertBefore(tile, before);
        while (block.childElementCount > blockSize) {
            var next = block.nextElementSibling || box.appendChild(makeBlock());
            next.insertBefore(block.lastElementChild, next.firstElementChild);
            sizeBlock(block);
            block = next;
        }
        sizeBlock(block);
    }

    /* Takes a tile out of its group: the blocks after its own each give
       their first tile to the one before, so every block but the last
       stays full; a block left empty goes. */
    function takeTile(tile) {
        var block = tile.parentNode;
        var box = block.parentNode;
        block.removeChild(tile);
        for (var next = block.nextElementSibling; next; next = block.nextElementSibling) {
            block.appendChild(next.firstElementChild);
            sizeBlock(block);
            block = next;
        }
        if (block.childElementCount === 0) {
            box.removeChild(block);
        } else {
            sizeBlock(block);
        }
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
            groupsHeaded = grouping === true;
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
                folderListed();
            }
        },

        /* Photo tiles whose date taken came after they were placed go to
           the groups of that date, in the same form as addEmptyItems;
           a tile keeps its picture (the element moves), and a group left
           without tiles goes. */
        moveItems: function (groups) {
            theGrid();
            var focused = document.activeElement;
            for (var g = 0; g < groups.length; g++) {
                var entry = groups[g];
                var key = String(entry.uid);
                var group = findGroup(key) || makeGroup(key, String(entry.dsp), groupsHeaded);
                for (var i = 0; i < entry.items.length; i++) {
                    var tile = byId('tile-' + String(entry.items[i].uid));
                    var from = tile ? tile.closest('.album-group') : null;
                    if (!from || from === group) {
                        continue;
                    }
                    takeTile(tile);
                    placeTile(group.lastChild, tile);
                    if (!from.querySelector('.album-tile')) {
                        grid.removeChild(from);
                    }
                }
            }
            if (focused && focused !== document.activeElement && grid.contains(focused)) {
                focused.focus({ preventScroll: true });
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
            } else {
                folderListed();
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

        /* The album's folder has not answered for a while (a share that
           stopped answering): the loading note says that it has not
           answered yet instead, beside the spinner, as the page still
           waits; the note goes when the folder answers or the first photos
           come. */
        showFolderSilent: function () {
            var status = byId('status');
            if (!status || status.hidden) {
                return;
            }
            byId('loading').hidden = true;
            byId('silent').hidden = false;
        },

        /* The folder has answered after all: the page loads its photos. */
        showFolderAnswered: function () {
            byId('silent').hidden = true;
            byId('loading').hidden = false;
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
        if (!ruler) {
            watchColumns();
        }
        document.addEventListener('keydown', onKey);
        watchForMore();
    });
})();
