/* The theme's current state: the touch mode, the colour depth, the chosen
   hue and every hue's colour at that depth. */
window.QXTheme.apply({
    touchSetting: <%QXSettingEnableTouchUI%>,
    touch: '<%QXThemeEnableTouchUI%>' === 'theme-touchui-on',
    depth: <%QXThemeColorDepthSetting%>,
    hue: <%QXThemeColorSetting%>,
    colours: {
        Red: '<%QXThemeColorRed%>',
        Pink: '<%QXThemeColorPink%>',
        Purple: '<%QXThemeColorPurple%>',
        DeepPurple: '<%QXThemeColorDeepPurple%>',
        Indigo: '<%QXThemeColorIndigo%>',
        Blue: '<%QXThemeColorBlue%>',
        LightBlue: '<%QXThemeColorLightBlue%>',
        Cyan: '<%QXThemeColorCyan%>',
        Teal: '<%QXThemeColorTeal%>',
        Green: '<%QXThemeColorGreen%>',
        LightGreen: '<%QXThemeColorLightGreen%>',
        Lime: '<%QXThemeColorLime%>',
        Yellow: '<%QXThemeColorYellow%>',
        Ameber: '<%QXThemeColorAmeber%>',
        Orange: '<%QXThemeColorOrange%>',
        DeepOrange: '<%QXThemeColorDeepOrange%>',
        Brown: '<%QXThemeColorBrown%>',
        Grey: '<%QXThemeColorGrey%>',
        BlueGrey: '<%QXThemeColorBlueGrey%>'
    }
});
