/* The slideshow's settings: the filter's and the transition's display
   names (empty for a random choice), the interval in seconds and the three
   switches as on/off ids. */
window.QXSlideshowSetting.apply({
    filter: <%QXSelectedPhotoFilter%>,
    transition: <%QXSelectedPhotoTransition%>,
    interval: <%QXSlideshowInterval%>,
    repeat: '<%QXSlideshowRepeatID%>',
    showCaption: '<%QXSlideshowShowCaptionID%>',
    noSleep: '<%QXSlideshowNoSleepID%>'
});
