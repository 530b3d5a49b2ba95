// The phone side of the TV's set-up page: reads a photo's text in the browser when it can and
// sends only that text, else sends the picture for the TV to read; a text file's text is read
// the same way; the review form sends the checked details.
(function () {
  'use strict';

  var words = window.LURO_SETUP_WORDS || {};
  var base = location.pathname.replace(/\/+$/, '');
  var msg = document.getElementById('msg');
  var form = document.getElementById('form');
  var server = document.getElementById('server');
  var user = document.getElementById('user');
  var pass = document.getElementById('pass');
  var busy = false;
  var recogniser = null;

  function say(text, kind) {
    msg.textContent = text || '';
    msg.className = kind || '';
  }

  function post(name, body, type) {
    return fetch(base + '/' + name, {
      method: 'POST',
      headers: { 'Content-Type': type },
      body: body,
      cache: 'no-store',
      credentials: 'omit'
    }).then(function (reply) {
      return reply.json().catch(function () {
        return { ok: false, message: words.failed };
      });
    });
  }

  function showForm(details) {
    form.hidden = false;
    if (details) {
      server.value = details.server || '';
      user.value = details.username || '';
      pass.value = details.password || '';
    }
    (server.value ? (user.value ? pass : user) : server).focus();
  }

  function loadRecogniser() {
    if (recogniser)
      return recogniser;
    recogniser = new Promise(function (resolve, reject) {
      if (window.Tesseract)
        return resolve(window.Tesseract);
      var script = document.createElement('script');
      script.src = base + '/ocr/tesseract.min.js';
      script.onload = function () { window.Tesseract ? resolve(window.Tesseract) : reject(new Error('none')); };
      script.onerror = function () { reject(new Error('none')); };
      document.head.appendChild(script);
    });
    recogniser.catch(function () { recogniser = null; });
    return recogniser;
  }

  function recognise(file) {
    return loadRecogniser().then(function (tesseract) {
      return tesseract.recognize(file, 'eng', {
        workerPath: base + '/ocr/worker.min.js',
        corePath: base + '/ocr/core',
        langPath: base + '/ocr/lang',
        workerBlobURL: false
      });
    }).then(function (result) {
      return (result && result.data && result.data.text) || '';
    });
  }

  // The text of a picture or file to the TV's reader; true when details came back.
  function extract(text) {
    return post('extract', JSON.stringify({ text: text }), 'application/json').then(function (reply) {
      if (reply.ok) {
        showForm(reply.details);
        say(reply.message || words.review, 'ok');
        return true;
      }
      return false;
    });
  }

  function sendPicture(file) {
    say(words.sending);
    return post('picture', file, file.type || 'application/octet-stream').then(function (reply) {
      if (reply.details) {
        showForm(reply.details);
        say(reply.message || words.review, 'ok');
      } else {
        say(reply.message || words.failed, reply.ok ? 'ok' : 'bad');
      }
    });
  }

  function isTextFile(file) {
    return /^(text\/|application\/json)/.test(file.type) || /\.(txt|json)$/i.test(file.name || '');
  }

  function take(file) {
    if (!file || busy)
      return;
    busy = true;
    var work;
    if (isTextFile(file)) {
      say(words.reading);
      work = file.text().then(extract).then(function (found) {
        if (!found) {
          showForm();
          say(words.noText, 'bad');
        }
      });
    } else {
      say(words.reading);
      // The picture itself goes when the browser cannot read it or finds no details: the TV
      // reads set-up codes and text too.
      work = recognise(file).then(function (text) {
        return text.trim() ? extract(text) : false;
      }).catch(function () {
        return false;
      }).then(function (found) {
        return found ? null : sendPicture(file);
      });
    }
    work.catch(function () {
      say(words.failed, 'bad');
    }).then(function () {
      busy = false;
    });
  }

  ['cam', 'pic'].forEach(function (id) {
    var input = document.getElementById(id);
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      input.value = '';
      take(file);
    });
  });

  document.getElementById('show').addEventListener('click', function () {
    showForm();
  });

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    if (busy)
      return;
    var details = { server: server.value.trim(), username: user.value.trim(), password: pass.value.trim() };
    if (!details.server || !details.username || !details.password) {
      say(words.needAll, 'bad');
      return;
    }
    busy = true;
    say(words.sending);
    post('details', JSON.stringify(details), 'application/json').then(function (reply) {
      say(reply.message || words.failed, reply.ok ? 'ok' : 'bad');
    }).catch(function () {
      say(words.failed, 'bad');
    }).then(function () {
      busy = false;
    });
  });
}());
