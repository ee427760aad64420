// table.js: sorting by any column, filtering a table by name, and the
// search box that finds any player of the site (search-index.js), on top
// of pages that are complete without it. Log text is only ever set as
// text (textContent), never as markup.
(function () {
  'use strict';
  // Text as search and sorting compare it: accents and case set aside.
  function fold(text) {
    return (text.normalize ? text.normalize('NFD') : text).replace(/[\u0300-\u036f]/g, '')
        .toLowerCase();
  }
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
        // Counts from 10,000 on are grouped with commas.
        var x = parseFloat(a.key.replace(/,/g, '')), y = parseFloat(b.key.replace(/,/g, ''));
        // Cells without a number stay last in either direction.
        if (isNaN(x) || isNaN(y)) {
          order = isNaN(x) === isNaN(y) ? 0 : (isNaN(x) ? 1 : -1);
          return order || a.index - b.index;
        }
        order = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        // Names sort as a reader expects (Élodie beside Elodie), ties by
        // their code points.
        var x = fold(a.key), y = fold(b.key);
        order = x < y ? -1 : (x > y ? 1 : 0);
        if (order === 0) order = a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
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
      var wanted = fold(input.value);
      Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {
        var name = row.querySelector('.name');
        var text = name ? fold(name.textContent) : '';
        row.hidden = wanted !== '' && text.indexOf(wanted) < 0;
      });
    });
  }
  // The index of every player is a script of its own, loaded when the
  // search box is first used: a page stays small, and a script loads from
  // file:// where a fetch would not. It holds the names in rank order; the
  // page addresses come in blocks (search-index-N.js), loaded for the
  // players a search shows.
  var index = null, folded = null, waiting = {};
  function load(root, file, ready, then) {
    if (ready()) return then();
    if (waiting[file]) { waiting[file].push(then); return; }
    waiting[file] = [then];
    var script = document.createElement('script');
    script.src = root + file;
    function done() {
      var all = waiting[file];
      delete waiting[file];
      all.forEach(function (f) { f(); });
    }
    script.onload = done;
    script.onerror = done;
    document.head.appendChild(script);
  }
  function withIndex(root, then) {
    load(root, 'search-index.js', function () { return index !== null || !!window.brindleSearch; },
         function () {
           if (index === null) {
             index = window.brindleSearch || {ranked: 0, block: 1, names: [], ids: []};
             folded = index.names.map(function (name, i) {
               return fold(name) + '\n' + fold(index.ids[i] || '');
             });
           }
           then();
         });
  }
  function withBlocks(root, numbers, then) {
    var left = numbers.length;
    if (left === 0) return then();
    numbers.forEach(function (n) {
      load(root, 'search-index-' + n + '.js', function () {
        return !!(window.brindleSearchBlocks && window.brindleSearchBlocks[n]);
      }, function () { if (--left === 0) then(); });
    });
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
    // The label shows on a wide screen; on a phone it is hidden for room,
    // and the same words stand in the box instead, so they read once.
    var narrow = window.matchMedia('(max-width: 40em)');
    function placeholder() {
      if (narrow.matches) input.placeholder = 'Find a player';
      else input.removeAttribute('placeholder');
    }
    placeholder();
    if (narrow.addEventListener) narrow.addEventListener('change', placeholder);
    input.autocomplete = 'off';
    input.setAttribute('aria-controls', 'player-results');
    var list = document.createElement('ul');
    list.id = 'player-results';
    list.setAttribute('aria-label', 'Players found');
    // Says what the list holds, for a screen reader.
    var status = document.createElement('p');
    status.id = 'player-search-status';
    status.className = 'visually-hidden';
    status.setAttribute('role', 'status');
    form.appendChild(label);
    form.appendChild(input);
    form.appendChild(list);
    form.appendChild(status);
    holder.appendChild(form);
    function item(text) {
      var li = document.createElement('li');
      li.textContent = text;
      list.appendChild(li);
      return li;
    }
    function clear() { while (list.firstChild) list.removeChild(list.firstChild); }
    var asked = 0;
    function show() {
      var wanted = fold(input.value.trim());
      var ask = ++asked;
      if (wanted === '') { clear(); status.textContent = ''; return; }
      var hits = [], found = 0;
      folded.forEach(function (text, i) {
        if (text.indexOf(wanted) < 0) return;
        found++;
        if (hits.length < most) hits.push(i);
      });
      var blocks = [];
      hits.forEach(function (i) {
        var n = Math.floor(i / index.block);
        if (blocks.indexOf(n) < 0) blocks.push(n);
      });
      withBlocks(root, blocks, function () {
        if (ask !== asked) return;  // a newer search is on its way
        clear();
        hits.forEach(function (i) {
          var block = (window.brindleSearchBlocks || {})[Math.floor(i / index.block)];
          var entry = block && block[i % index.block];
          if (!entry) return;
          var li = item('');
          var link = document.createElement('a');
          link.href = root + entry[0];
          link.textContent = index.names[i];
          li.appendChild(link);
          var note = document.createElement('small');
          note.textContent = i < index.ranked ? ' rank ' + (i + 1) : ' not ranked';
          li.appendChild(note);
        });
        if (found === 0) item('No player found');
        else if (found > most) item('and ' + (found - most) + ' more');
        status.textContent = found === 0 ? 'No player found' :
            found === 1 ? '1 player found' : found + ' players found';
      });
    }
    function search() {
      if (index === null && input.value.trim() !== '') {
        clear();
        item('Loading the players\u2026');
        status.textContent = 'Loading the players';
      }
      withIndex(root, show);
    }
    input.addEventListener('input', search);
    input.addEventListener('focus', function () { if (!list.firstChild) search(); });
    // The arrows move between the input and the players found; Escape
    // closes the list.
    form.addEventListener('keydown', function (event) {
      var links = Array.prototype.slice.call(list.querySelectorAll('a'));
      var at = links.indexOf(document.activeElement);
      if (event.key === 'ArrowDown' && links.length) {
        links[Math.min(at + 1, links.length - 1)].focus();
      } else if (event.key === 'ArrowUp' && at >= 0) {
        if (at === 0) input.focus(); else links[at - 1].focus();
      } else if (event.key === 'Escape' && list.firstChild) {
        input.focus();  // while the list is open, so focusing it does not search again
        clear();
        status.textContent = '';
      } else {
        return;
      }
      event.preventDefault();
    });
    document.addEventListener('click', function (event) {
      if (!form.contains(event.target)) { clear(); status.textContent = ''; }
    });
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
  // The points of a skill chart: hovering or focusing one shows its date
  // and values in a tip beside it (the point's title, which without the
  // script the browser shows on hover). One point of a chart is a stop of
  // the Tab key; the arrows, Home and End walk the rest.
  var tip = null;
  function showTip(point) {
    if (tip === null) {
      tip = document.createElement('div');
      tip.className = 'chart-tip';
      tip.id = 'chart-tip';
      tip.setAttribute('role', 'tooltip');
      document.body.appendChild(tip);
    }
    tip.textContent = point.getAttribute('aria-label');
    tip.hidden = false;
    var at = point.getBoundingClientRect(), width = tip.offsetWidth;
    var left = Math.min(Math.max(4, at.left + at.width / 2 - width / 2),
                        document.documentElement.clientWidth - width - 4);
    tip.style.left = (left + window.scrollX) + 'px';
    tip.style.top = (at.top + window.scrollY - tip.offsetHeight - 6) + 'px';
    point.setAttribute('aria-describedby', 'chart-tip');
  }
  function hideTip(point) {
    if (tip !== null) tip.hidden = true;
    point.removeAttribute('aria-describedby');
  }
  function makeChart(chart) {
    var points = Array.prototype.slice.call(chart.querySelectorAll('.point'));
    points.forEach(function (point, i) {
      var title = point.querySelector('title');
      // The tip takes the title's place, so the browser's own does not show too.
      if (title) { point.setAttribute('aria-label', title.textContent); point.removeChild(title); }
      point.setAttribute('tabindex', i === points.length - 1 ? '0' : '-1');
      point.addEventListener('mouseenter', function () { showTip(point); });
      point.addEventListener('mouseleave', function () {
        if (document.activeElement !== point) hideTip(point);
      });
      point.addEventListener('focus', function () { showTip(point); });
      point.addEventListener('blur', function () { hideTip(point); });
      point.addEventListener('keydown', function (event) {
        var to = {ArrowLeft: i - 1, ArrowDown: i - 1, ArrowRight: i + 1, ArrowUp: i + 1,
                  Home: 0, End: points.length - 1}[event.key];
        if (event.key === 'Escape') { hideTip(point); return; }
        if (to === undefined) return;
        event.preventDefault();
        to = Math.max(0, Math.min(points.length - 1, to));
        point.setAttribute('tabindex', '-1');
        points[to].setAttribute('tabindex', '0');
        points[to].focus();
      });
    });
  }
  Array.prototype.forEach.call(document.querySelectorAll('svg.skill-chart'), makeChart);
  Array.prototype.forEach.call(document.querySelectorAll('main[data-live]'), followLive);
  Array.prototype.forEach.call(document.querySelectorAll('[data-search]'), makeSearch);
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), makeSortable);
  Array.prototype.forEach.call(document.querySelectorAll('table[data-filter]'), makeFilter);
})();
