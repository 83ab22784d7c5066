// The full-text search of the help pages over the index the build writes (search_index.js):
// every page that holds all the words of the query, with the text around the first one.
(function () {
  var query = new URLSearchParams(location.search).get("q") || "";
  document.getElementById("query").value = query;
  var words = query.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
  if (words.length === 0 || typeof helpPages === "undefined") return;
  var results = document.getElementById("results");
  helpPages.forEach(function (page) {
    var text = page.text.toLowerCase();
    if (!words.every(function (w) { return text.indexOf(w) >= 0; })) return;
    var at = text.indexOf(words[0]);
    var item = document.createElement("li");
    var link = document.createElement("a");
    link.href = page.page;
    link.textContent = page.title;
    item.appendChild(link);
    item.appendChild(document.createTextNode(": ..." + page.text.substr(Math.max(0, at - 40), 100) + "..."));
    results.appendChild(item);
  });
  if (!results.firstChild) results.textContent = "Nothing found for \"" + query + "\".";
})();
