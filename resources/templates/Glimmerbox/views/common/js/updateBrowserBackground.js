/* Puts the theme into the page: its background (a picture when the theme
   has one, else a colour), its colours as custom properties of the root
   element, which the shared style sheet reads, and the touch mode as the
   class "qx-touch" of the root element. The program fills in: whether a
   picture is used, the picture's file URL as a string literal, the
   background colour as "#rrggbb", and the colours as an object literal. */
(function (usePicture, picture, background, style) {
    'use strict';
    var root = document.documentElement;
    var names = {
        background: '--qx-background',
        surface: '--qx-surface',
        text: '--qx-text',
        textMuted: '--qx-text-muted',
        accent: '--qx-accent',
        onAccent: '--qx-on-accent'
    };
    var key;
    for (key in names) {
        if (Object.prototype.hasOwnProperty.call(names, key) && typeof style[key] === 'string') {
            root.style.setProperty(names[key], style[key]);
        }
    }
    root.style.setProperty('--qx-background', background);
    root.style.setProperty('--qx-background-image',
        usePicture && picture ? 'url("' + picture + '")' : 'none');
    root.classList.toggle('qx-picture', !!(usePicture && picture));
    root.classList.toggle('qx-light', style.dark === false);
    root.classList.toggle('qx-touch', style.touch === true);
    document.dispatchEvent(new CustomEvent('qxstyle', { detail: style }));
})(<%QXUseBrowserBackgroundImage%>, <%QXBrowserBackgroundImage%>, '<%QXBrowserBackgroundColor%>', <%QXPageStyle%>);
