/* Shows the first photo and starts taking steps. */
startSlider(<%QXStartIndex%>);
