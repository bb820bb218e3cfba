// The web timetable viewer: reads manifest.json, the time-collection files and one timetable file
// at a time, and draws the chosen timetable as a week grid. Every text from the files is set as
// text, never as markup.
(function () {
  'use strict';

  var DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
  var TYPE_TITLES = {
    studentGroup: 'Student groups',
    professor: 'Teachers',
    room: 'Rooms',
    meeting: 'Meetings',
    standBy: 'Stand-by'
  };
  var TYPE_ORDER = ['studentGroup', 'professor', 'room', 'meeting', 'standBy'];

  var manifest = null;
  var collections = {};
  var itemsById = {};

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function fetchJson(path) {
    return fetch(path, { cache: 'no-store' }).then(function (response) {
      if (!response.ok) throw new Error(path + ': ' + response.status);
      return response.json();
    });
  }

  function showNotice(text) {
    var notice = document.getElementById('notice');
    notice.textContent = text;
    notice.hidden = false;
  }

  function formatDate(iso) {
    if (typeof iso !== 'string') return '';
    var match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(iso);
    return match ? 'Exported ' + match[1] + '-' + match[2] + '-' + match[3] + ' ' + match[4] + ':' + match[5] : '';
  }

  function showHeader() {
    var name = typeof manifest.schoolName === 'string' && manifest.schoolName ? manifest.schoolName : 'Timetables';
    document.getElementById('school-name').textContent = name;
    document.title = name;
    document.getElementById('export-date').textContent = formatDate(manifest.exportDate);
    var branding = manifest.branding || {};
    var logo = document.getElementById('logo');
    if (typeof branding.logoFile === 'string' && /^logo\.(png|jpg|svg)$/.test(branding.logoFile)) {
      logo.src = branding.logoFile;
      logo.hidden = false;
    }
    if (branding.colorPalette) {
      var top = document.getElementById('top');
      top.style.backgroundColor = safeColour(branding.colorPalette.backgroundColor, '#1976D2');
      top.style.color = safeColour(branding.colorPalette.fontColor, '#FFFFFF');
    }
  }

  function safeColour(value, fallback) {
    if (typeof value !== 'string') return fallback;
    if (/^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$/.test(value)) return value;
    if (/^rgba?\(\s*[\d.\s,%]+\)$/.test(value)) return value;
    return fallback;
  }

  // Groups under their course, the other kinds in one list each.
  function buildList() {
    var list = document.getElementById('item-list');
    list.textContent = '';
    var items = Array.isArray(manifest.items) ? manifest.items : [];
    TYPE_ORDER.forEach(function (type) {
      var ofType = items.filter(function (item) { return item.type === type; });
      if (!ofType.length) return;
      var section = el('section', 'type-section');
      section.dataset.type = type;
      section.appendChild(el('h3', 'type-title', TYPE_TITLES[type] || type));
      var courses = [];
      var byCourse = {};
      ofType.forEach(function (item) {
        var course = type === 'studentGroup' && typeof item.course === 'string' ? item.course : '';
        if (!(course in byCourse)) { byCourse[course] = []; courses.push(course); }
        byCourse[course].push(item);
      });
      courses.forEach(function (course) {
        var container = section;
        if (course) {
          container = el('div', 'course');
          container.appendChild(el('h4', 'course-title', course));
          section.appendChild(container);
        }
        var ul = el('ul', 'items');
        byCourse[course].forEach(function (item) {
          var li = el('li', 'item');
          var link = el('a', 'item-link', item.name);
          link.href = '#tt=' + encodeURIComponent(item.id);
          link.dataset.id = item.id;
          link.addEventListener('click', function () {
            if (narrow && narrow.matches) setListOpen(false);
          });
          li.appendChild(link);
          ul.appendChild(li);
        });
        container.appendChild(ul);
      });
      list.appendChild(section);
    });
  }

  function applyFilter() {
    var words = document.getElementById('filter').value.trim().toLowerCase();
    document.querySelectorAll('#item-list .item').forEach(function (li) {
      li.hidden = words !== '' && li.textContent.toLowerCase().indexOf(words) < 0;
    });
    document.querySelectorAll('#item-list .course, #item-list .type-section').forEach(function (group) {
      group.hidden = !group.querySelector('.item:not([hidden])');
    });
  }

  function collectionFor(timetable) {
    var ids = Array.isArray(timetable.timeCollectionIds) ? timetable.timeCollectionIds : [];
    for (var i = 0; i < ids.length; i++) if (collections[ids[i]]) return collections[ids[i]];
    var sessions = timetable.sessions || [];
    for (var k = 0; k < sessions.length; k++) {
      if (collections[sessions[k].timeCollectionId]) return collections[sessions[k].timeCollectionId];
    }
    return null;
  }

  function rowOf(slots, session) {
    if (typeof session.startMinutes === 'number') {
      for (var i = 0; i < slots.length; i++) if (slots[i].startMinutes === session.startMinutes) return i;
      for (var j = 0; j < slots.length; j++) {
        if (slots[j].startMinutes <= session.startMinutes &&
            session.startMinutes < slots[j].startMinutes + slots[j].durationMinutes) return j;
      }
    }
    return Math.min(Math.max(session.timeSlot | 0, 0), Math.max(slots.length - 1, 0));
  }

  function spanOf(slots, row, session) {
    if (typeof session.startMinutes !== 'number' || typeof session.durationMinutes !== 'number') {
      return Math.max(1, session.duration | 0);
    }
    var end = session.startMinutes + session.durationMinutes;
    var span = 1;
    for (var i = row + 1; i < slots.length && slots[i].startMinutes < end; i++) span++;
    return span;
  }

  // The session's texts; the owner's own name (a group on its own timetable) is left out.
  function sessionLines(session, ownerName) {
    var lines = [];
    [session.lectureName, session.studentGroupName, session.professorName, session.roomName].forEach(function (text, i) {
      if (typeof text === 'string' && text && (i === 0 || text !== ownerName)) lines.push(text);
    });
    return lines;
  }

  function openDetail(timetable, session) {
    var text = sessionLines(session, '').join('\n');
    if (session.multiSessionRef && Array.isArray(timetable.multiSessionDetails)) {
      timetable.multiSessionDetails.forEach(function (detail) {
        if (detail.id === session.multiSessionRef) text = detail.fullContent;
      });
    }
    var slot = typeof session.startMinutes === 'number' ? ' ' + clock(session.startMinutes) : '';
    document.getElementById('detail-title').textContent = (DAY_NAMES[session.dayOfWeek] || '') + slot;
    document.getElementById('detail-text').textContent = text;
    document.getElementById('detail').hidden = false;
  }

  function clock(minutes) {
    var h = Math.floor(minutes / 60) % 24;
    var m = minutes % 60;
    return (h < 10 ? '0' : '') + h + ':' + (m < 10 ? '0' : '') + m;
  }

  function drawTimetable(timetable) {
    var host = document.getElementById('timetable');
    host.textContent = '';
    document.getElementById('timetable-title').textContent = timetable.name || '';
    var sessions = Array.isArray(timetable.sessions) ? timetable.sessions : [];
    var collection = collectionFor(timetable);
    var slots = collection && Array.isArray(collection.timeSlots) ? collection.timeSlots : [];
    var days = collection ? collection.numberOfDays | 0 : 0;
    sessions.forEach(function (s) { days = Math.max(days, (s.dayOfWeek | 0) + 1); });
    days = Math.min(Math.max(days, 1), 7);
    if (!slots.length) {
      var rows = 1;
      sessions.forEach(function (s) { rows = Math.max(rows, (s.timeSlot | 0) + 1); });
      for (var r = 0; r < rows; r++) slots.push({ index: r, startTime: String(r + 1), endTime: '', startMinutes: null });
    }
    var grid = el('div', 'week');
    grid.style.setProperty('--days', String(days));
    grid.style.gridTemplateRows = 'auto repeat(' + slots.length + ', minmax(3.2em, auto))';
    grid.appendChild(place(el('div', 'corner'), 1, 1, 1));
    for (var d = 0; d < days; d++) grid.appendChild(place(el('div', 'day-head', DAY_NAMES[d]), 1, d + 2, 1));
    slots.forEach(function (slot, i) {
      var head = el('div', 'slot-head');
      head.appendChild(el('span', 'slot-start', slot.startTime));
      if (slot.endTime) head.appendChild(el('span', 'slot-end', slot.endTime));
      grid.appendChild(place(head, i + 2, 1, 1));
      for (var d2 = 0; d2 < days; d2++) grid.appendChild(place(el('div', 'cell'), i + 2, d2 + 2, 1));
    });
    // Sessions sharing a start cell are drawn side by side in one box.
    var boxes = {};
    sessions.forEach(function (session) {
      var day = session.dayOfWeek | 0;
      if (day < 0 || day >= days) return;
      var row = rowOf(slots, session);
      var span = spanOf(slots, row, session);
      var key = day + ':' + row;
      if (!boxes[key]) {
        boxes[key] = place(el('div', 'cell-sessions'), row + 2, day + 2, span);
        boxes[key].dataset.span = span;
        grid.appendChild(boxes[key]);
      } else if (span > (boxes[key].dataset.span | 0)) {
        boxes[key].dataset.span = span;
        boxes[key].style.gridRow = (row + 2) + ' / span ' + span;
      }
      var box = el('div', 'session');
      box.dataset.day = day;
      box.dataset.row = row;
      box.dataset.span = span;
      box.style.backgroundColor = safeColour(session.backgroundColor, '#E3F2FD');
      box.style.color = safeColour(session.fontColor, '#000000');
      var lines = sessionLines(session, timetable.name);
      if (lines.length) {
        var title = el('div', 'session-title');
        String(lines[0]).split('\n').forEach(function (part, k) {
          if (k > 0) title.appendChild(document.createElement('br'));
          title.appendChild(document.createTextNode(part));
        });
        box.appendChild(title);
      }
      lines.slice(1).forEach(function (line) { box.appendChild(el('div', 'session-line', line)); });
      var marker = el('button', 'session-info', 'i');
      marker.type = 'button';
      marker.title = 'Details';
      marker.setAttribute('aria-label', 'Details');
      marker.addEventListener('click', function () { openDetail(timetable, session); });
      box.appendChild(marker);
      boxes[key].appendChild(box);
    });
    host.appendChild(grid);
    if (!sessions.length) host.appendChild(el('p', 'empty', 'No sessions in this timetable.'));
  }

  function place(node, row, column, span) {
    node.style.gridRow = row + ' / span ' + span;
    node.style.gridColumn = String(column);
    return node;
  }

  // On a narrow screen the list folds away once a timetable is chosen; the header's button
  // opens and closes it.
  var narrow = window.matchMedia ? window.matchMedia('(max-width: 760px)') : null;

  function setListOpen(open) {
    document.body.classList.toggle('nav-closed', !open);
    document.getElementById('nav-toggle').setAttribute('aria-expanded', open ? 'true' : 'false');
  }

  function showFromHash() {
    var match = /^#tt=(.+)$/.exec(window.location.hash);
    if (!match) return;
    if (narrow && narrow.matches) setListOpen(false);
    var id;
    try { id = decodeURIComponent(match[1]); } catch (e) { return; }
    var item = itemsById[id];
    if (!item) return;
    document.querySelectorAll('#item-list .item-link').forEach(function (link) {
      link.classList.toggle('active', link.dataset.id === id);
    });
    fetchJson(item.timetableFile).then(drawTimetable).catch(function (error) {
      showNotice('This timetable could not be read (' + error.message + ').');
    });
  }

  function start() {
    document.getElementById('nav-toggle').addEventListener('click', function () {
      setListOpen(document.body.classList.contains('nav-closed'));
    });
    document.getElementById('detail-close').addEventListener('click', function () {
      document.getElementById('detail').hidden = true;
    });
    document.getElementById('detail').addEventListener('click', function (event) {
      if (event.target.id === 'detail') event.target.hidden = true;
    });
    if (window.location.protocol === 'file:') {
      showNotice('This page cannot read its timetable files when opened directly from disk. ' +
                 'Serve this folder with a local web server (for example "python3 -m http.server" in this folder) ' +
                 'and open the address it shows.');
      return;
    }
    document.getElementById('filter').addEventListener('input', applyFilter);
    window.addEventListener('hashchange', showFromHash);
    fetchJson('manifest.json').then(function (data) {
      manifest = data;
      (manifest.items || []).forEach(function (item) {
        if (/^timetables\/tt_[A-Za-z0-9_]+\.json$/.test(item.timetableFile)) itemsById[item.id] = item;
      });
      showHeader();
      buildList();
      var files = (manifest.timeCollectionFiles || []).filter(function (file) {
        return /^timecollections\/tc_[A-Za-z0-9_]+\.json$/.test(file);
      });
      return Promise.all(files.map(function (file) {
        return fetchJson(file).then(function (tc) { collections[tc.id] = tc; });
      }));
    }).then(function () {
      document.body.dataset.ready = 'true';
      showFromHash();
    }).catch(function (error) {
      showNotice('The timetables could not be read (' + error.message + ').');
    });
  }

  start();
})();
