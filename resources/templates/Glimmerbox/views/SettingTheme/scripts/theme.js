/* The theme page: swatches of the palette's hues in their real colours,
   the nine depths and the touch switch, each marked from the program's
   values and each choice run as the theme's action. */
(function () {
    'use strict';
    var HUES = ['Red', 'Pink', 'Purple', 'DeepPurple', 'Indigo', 'Blue', 'LightBlue', 'Cyan', 'Teal', 'Green',
        'LightGreen', 'Lime', 'Yellow', 'Ameber', 'Orange', 'DeepOrange', 'Brown', 'Grey', 'BlueGrey'];
    var DEPTHS = 9;
    var state = null;

    function build() {
        var colours = document.getElementById('theme-colours');
        var depths = document.getElementById('theme-depths');
        if (colours.childElementCount === 0) {
            HUES.forEach(function (hue) {
                var swatch = document.createElement('button');
                swatch.type = 'button';
                swatch.className = 'qx-swatch';
                swatch.setAttribute('role', 'radio');
                swatch.setAttribute('aria-checked', 'false');
                swatch.setAttribute('data-hue', hue);
                swatch.setAttribute('data-action', 'SetThemeColorSetting');
                swatch.setAttribute('data-fields', hue);
                swatch.setAttribute('data-refresh', '');
                colours.appendChild(swatch);
            });
        }
        if (depths.childElementCount === 0) {
            for (var i = 0; i < DEPTHS; i += 1) {
                var depth = document.createElement('button');
                depth.type = 'button';
                depth.className = 'qx-button qx-segment';
                depth.textContent = String(i + 1);
                depth.setAttribute('role', 'radio');
                depth.setAttribute('aria-checked', 'false');
                depth.setAttribute('data-depth', String(i));
                depth.setAttribute('data-action', 'SetThemeColorDepthSetting');
                depth.setAttribute('data-fields', String(i));
                depth.setAttribute('data-refresh', '');
                depths.appendChild(depth);
            }
        }
    }

    function labels() {
        Array.prototype.forEach.call(document.querySelectorAll('.qx-swatch'), function (swatch) {
            var hue = swatch.getAttribute('data-hue');
            swatch.setAttribute('aria-label', QXSettings.text('theme.hue.' + hue, hue));
            swatch.title = swatch.getAttribute('aria-label');
        });
        Array.prototype.forEach.call(document.querySelectorAll('[data-depth]'), function (button) {
            button.setAttribute('aria-label', QXSettings.text('theme.depth', 'Depth') + ' ' + button.textContent);
        });
    }

    function apply(values) {
        state = values;
        build();
        Array.prototype.forEach.call(document.querySelectorAll('.qx-swatch'), function (swatch) {
            var colour = values.colours[swatch.getAttribute('data-hue')];
            if (typeof colour === 'string') {
                swatch.style.backgroundColor = colour;
            }
        });
        QXSettings.mark(document.querySelectorAll('.qx-swatch'), function (swatch) {
            return swatch.getAttribute('data-hue') === values.hue;
        });
        QXSettings.mark(document.querySelectorAll('[data-depth]'), function (button) {
            return Number(button.getAttribute('data-depth')) === values.depth;
        });
        var touch = document.getElementById('theme-touch');
        touch.hidden = values.touchSetting !== true;
        touch.setAttribute('aria-checked', values.touch ? 'true' : 'false');
        touch.setAttribute('data-fields', values.touch ? 'false' : 'true');
        labels();
    }

    document.addEventListener('qxlocale', labels);
    window.QXTheme = { apply: apply, state: function () { return state; } };
})();
