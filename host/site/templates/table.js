// table.js: sorting by any column and filtering by name, on top of tables
// that are complete without it. Only reads text and attributes; never
// writes markup.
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
    var descending = state ? state === 'ascending' : numeric;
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
      cell.removeAttribute('aria-sort');
    });
    header.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
  }
  function makeSortable(table) {
    if (!table.tHead || !table.tBodies.length) return;
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (header, column) {
      if (!header.getAttribute('data-type')) return;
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
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), makeSortable);
  Array.prototype.forEach.call(document.querySelectorAll('table[data-filter]'), makeFilter);
})();
