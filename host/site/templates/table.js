// table.js: sorting by any column, filtering a table by name, and the
// search box that finds any player of the site (search-index.js), on top
// of pages that are complete without it. Log text is only ever set as
// text (textContent), never as markup.
(function () {
  'use strict';
  function sortKey(cell) {
    var value = cell.getAttribute('data-sort');
    return value === null ? cell.textContent.trim() : value;
  }
  function sortBy(table, column, header) {
    var body = table.tBodies[0];
    var numeric = header.getAttribute('data-type') === 'number';
    var state = header.getAttribute('aria-sort');
    var descending = state === 'ascending' ? true : state === 'descending' ? false : numeric;
    var rows = Array.prototype.map.call(body.rows, function (row, index) {
      return {row: row, index: index, key: sortKey(row.cells[column])};
    });
    rows.sort(function (a, b) {
      var order;
      if (numeric) {
        var x = parseFloat(a.key), y = parseFloat(b.key);
        // Cells without a number stay last in either direction.
        if (isNaN(x) || isNaN(y)) {
          order = isNaN(x) === isNaN(y) ? 0 : (isNaN(x) ? 1 : -1);
          return order || a.index - b.index;
        }
        order = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        order = a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
      }
      return (descending ? -order : order) || a.index - b.index;
    });
    rows.forEach(function (entry) { body.appendChild(entry.row); });
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (cell) {
      if (cell.getAttribute('data-type')) cell.setAttribute('aria-sort', 'none');
    });
    header.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
  }
  function makeSortable(table) {
    if (!table.tHead || !table.tBodies.length) return;
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (header, column) {
      if (!header.getAttribute('data-type')) return;
      if (!header.getAttribute('aria-sort')) header.setAttribute('aria-sort', 'none');
      var button = document.createElement('button');
      button.type = 'button';
      while (header.firstChild) button.appendChild(header.firstChild);
      header.appendChild(button);
      button.addEventListener('click', function () { sortBy(table, column, header); });
    });
  }
  function makeFilter(table) {
    var input = document.createElement('input');
    input.type = 'search';
    input.className = 'filter';
    input.placeholder = 'Filter by name';
    input.setAttribute('aria-label', 'Filter by name');
    var holder = table.parentNode.classList.contains('scroll') ? table.parentNode : table;
    holder.parentNode.insertBefore(input, holder);
    input.addEventListener('input', function () {
      var wanted = input.value.toLowerCase();
      Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {
        var name = row.querySelector('.name');
        var text = name ? name.textContent.toLowerCase() : '';
        row.hidden = wanted !== '' && text.indexOf(wanted) < 0;
      });
    });
  }
  // The index of every player is a script of its own, loaded when the
  // search box is first used: a page stays small, and a script loads from
  // file:// where a fetch would not.
  var players = null, waiting = [];
  function withPlayers(root, then) {
    if (players) return then();
    waiting.push(then);
    if (waiting.length > 1) return;
    var script = document.createElement('script');
    script.src = root + 'search-index.js';
    script.onload = function () {
      players = window.brindlePlayers || [];
      waiting.forEach(function (f) { f(); });
      waiting = [];
    };
    document.head.appendChild(script);
  }
  function makeSearch(holder) {
    var root = document.body.getAttribute('data-root') || '';
    var most = 20;
    var form = document.createElement('form');
    form.setAttribute('role', 'search');
    var label = document.createElement('label');
    label.htmlFor = 'player-search';
    label.textContent = 'Find a player';
    var input = document.createElement('input');
    input.type = 'search';
    input.id = 'player-search';
    input.placeholder = 'Find a player';
    input.autocomplete = 'off';
    input.setAttribute('aria-controls', 'player-results');
    var list = document.createElement('ul');
    list.id = 'player-results';
    list.setAttribute('aria-label', 'Players found');
    form.appendChild(label);
    form.appendChild(input);
    form.appendChild(list);
    holder.appendChild(form);
    function item(text) {
      var li = document.createElement('li');
      li.textContent = text;
      list.appendChild(li);
      return li;
    }
    function show() {
      var wanted = input.value.trim().toLowerCase();
      while (list.firstChild) list.removeChild(list.firstChild);
      if (wanted === '') return;
      var found = 0;
      players.forEach(function (p) {
        var hit = p.name.toLowerCase().indexOf(wanted) >= 0 ||
                  (p.id !== '' && p.id.toLowerCase().indexOf(wanted) >= 0);
        if (!hit) return;
        found++;
        if (found > most) return;
        var li = item('');
        var link = document.createElement('a');
        link.href = root + p.url;
        link.textContent = p.name;
        li.appendChild(link);
        var note = document.createElement('small');
        note.textContent = p.rank === null ? ' not ranked' : ' rank ' + p.rank;
        li.appendChild(note);
      });
      if (found === 0) item('No player found');
      else if (found > most) item('and ' + (found - most) + ' more');
    }
    input.addEventListener('input', function () { withPlayers(root, show); });
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      var first = list.querySelector('a');
      if (first) window.location.href = first.href;
    });
  }
  // live.html: its scoreboards follow live.json. The page is complete
  // without this, and the server's Refresh header reloads it.
  function twoDigits(n) { return (n < 10 ? '0' : '') + n; }
  function followLive(main) {
    var url = main.getAttribute('data-live');
    var every = 1000 * (parseInt(main.getAttribute('data-every'), 10) || 15);
    function number(value, decimals) {
      if (typeof value !== 'number') return '-';
      return decimals ? value.toFixed(decimals) : String(value);
    }
    function played(seconds) {
      seconds = typeof seconds === 'number' ? seconds : 0;
      return Math.floor(seconds / 3600) + ':' + twoDigits(Math.floor(seconds / 60) % 60) + ':' +
             twoDigits(seconds % 60);
    }
    function show(section, source) {
      var body = section.querySelector('tbody');
      while (body.firstChild) body.removeChild(body.firstChild);
      var players = source.players.slice();
      players.sort(function (a, b) { return (b.kills || 0) - (a.kills || 0); });
      players.forEach(function (p) {
        var row = document.createElement('tr');
        var name = document.createElement('th');
        name.scope = 'row';
        name.textContent = p.display_name || p.name || '';
        row.appendChild(name);
        [number(p.kills), number(p.deaths), number(p.teamkills), number(p.suicides),
         number(p.detail ? p.detail.score : null), played(p.time_played),
         number(p.skill_before, 1), number(p.skill_after, 1)].forEach(function (text) {
          var cell = document.createElement('td');
          cell.textContent = text;
          row.appendChild(cell);
        });
        body.appendChild(row);
      });
      var when = new Date(source.read_at * 1000);
      section.querySelector('.read-at').textContent = when.getFullYear() + '-' +
          twoDigits(when.getMonth() + 1) + '-' + twoDigits(when.getDate()) + ' ' +
          twoDigits(when.getHours()) + ':' + twoDigits(when.getMinutes()) + ':' +
          twoDigits(when.getSeconds());
    }
    function update(data) {
      var sections = main.querySelectorAll('section[data-source]');
      // A match begun or ended: the page anew.
      if (sections.length !== data.sources.length) { window.location.reload(); return; }
      data.sources.forEach(function (source, i) {
        if (sections[i].getAttribute('data-source') !== source.name) {
          window.location.reload();
          return;
        }
        show(sections[i], source);
      });
    }
    function poll() {
      var request = new XMLHttpRequest();
      request.open('GET', url);
      request.onload = function () {
        try { update(JSON.parse(request.responseText)); } catch (e) { /* the next read */ }
        window.setTimeout(poll, every);
      };
      request.onerror = function () { window.setTimeout(poll, every); };
      request.send();
    }
    window.setTimeout(poll, every);
  }
  Array.prototype.forEach.call(document.querySelectorAll('main[data-live]'), followLive);
  Array.prototype.forEach.call(document.querySelectorAll('[data-search]'), makeSearch);
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), makeSortable);
  Array.prototype.forEach.call(document.querySelectorAll('table[data-filter]'), makeFilter);
})();
