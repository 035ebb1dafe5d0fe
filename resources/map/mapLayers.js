// The map page's own layers on the shipped map library: the degree grid drawn as base tiles, the
// vehicle marker with its heading icon, a line that grows point by point without projecting its
// old points again (trails), and a track of any length drawn with what the zoom can show (tracks
// and routes). All of them draw on the map's one canvas.
(function (root) {
  "use strict";

  var ICONS = ["n.png", "ne.png", "e.png", "se.png", "s.png", "sw.png", "w.png", "nw.png"];
  var OFFLINE = "offline";
  var GRID_STEPS = [20, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005,
                    0.0002, 0.0001];
  var GRID_MIN_PIXELS = 70;
  var BLOCK = 32;  // segments of a growing line found together

  // ---- The degree grid ----

  // The smallest step of the list that leaves at least GRID_MIN_PIXELS between lines.
  function gridStep(degreesPerPixel) {
    for (var i = GRID_STEPS.length - 1; i >= 0; --i) {
      if (GRID_STEPS[i] / degreesPerPixel >= GRID_MIN_PIXELS) return GRID_STEPS[i];
    }
    return GRID_STEPS[0];
  }

  // Lines of latitude and longitude at a round step, labelled in degrees, on a plain background.
  var DegreeGrid = L.GridLayer.extend({
    options: { className: "degree-grid", updateWhenIdle: true },

    createTile: function (coords) {
      var size = this.getTileSize(), tile = document.createElement("canvas");
      tile.width = size.x;
      tile.height = size.y;
      var ctx = tile.getContext("2d"), map = this._map;
      var origin = coords.scaleBy(size);
      var nw = map.unproject(origin, coords.z);
      var se = map.unproject(origin.add(size), coords.z);
      var step = gridStep((se.lng - nw.lng) / size.x);
      var digits = Math.max(0, Math.ceil(-Math.log(step) / Math.LN10));
      ctx.fillStyle = "#eef2f4";
      ctx.fillRect(0, 0, size.x, size.y);
      ctx.strokeStyle = "#c8d2d8";
      ctx.fillStyle = "#6a7780";
      ctx.lineWidth = 1;
      ctx.font = "10px sans-serif";
      var v, x, y, label, width;
      // Each label stays inside its tile: beside its line where there is room, else on the
      // line's other side.
      for (v = Math.ceil(nw.lng / step) * step; v <= se.lng; v += step) {
        x = Math.round(map.project([nw.lat, v], coords.z).x - origin.x) + 0.5;
        ctx.beginPath();
        ctx.moveTo(x, 0);
        ctx.lineTo(x, size.y);
        ctx.stroke();
        label = v.toFixed(digits);
        width = ctx.measureText(label).width;
        ctx.fillText(label, x + 3 + width <= size.x ? x + 3 : x - 3 - width, size.y - 4);
      }
      for (v = Math.ceil(se.lat / step) * step; v <= nw.lat; v += step) {
        y = Math.round(map.project([v, nw.lng], coords.z).y - origin.y) + 0.5;
        ctx.beginPath();
        ctx.moveTo(0, y);
        ctx.lineTo(size.x, y);
        ctx.stroke();
        ctx.fillText(v.toFixed(digits), 3, y - 3 >= 10 ? y - 3 : y + 12);
      }
      return tile;
    }
  });

  // ---- The vehicle marker ----

  // An icon name, "-1" for an offline device, or a heading in degrees (the nearest of the eight);
  // null for anything else.
  function iconFor(text) {
    var name = String(text);
    if (ICONS.indexOf(name) >= 0) return name;
    var degrees = parseFloat(name);
    if (typeof degrees !== "number" || !isFinite(degrees)) return null;
    if (degrees === -1) return OFFLINE;
    degrees = ((degrees % 360) + 360) % 360;
    return ICONS[Math.round(degrees / 45) % 8];
  }

  // The icons drawn once each, on canvases of their own, and copied onto the map's canvas: a
  // copy costs far less than filling and stroking the arrow's path again for every marker.
  var ICON_SIZE = 28;
  var iconImages = {};

  function drawIcon(ctx, icon) {
    ctx.lineWidth = 2;
    ctx.beginPath();
    if (icon === OFFLINE) {
      ctx.fillStyle = "#808080";
      ctx.strokeStyle = "#303030";
      ctx.arc(0, 0, 9, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
      ctx.beginPath();
      ctx.moveTo(-5, -5); ctx.lineTo(5, 5); ctx.moveTo(5, -5); ctx.lineTo(-5, 5);
      ctx.stroke();
    } else {
      ctx.rotate(Math.max(0, ICONS.indexOf(icon)) * Math.PI / 4);
      ctx.fillStyle = "#d01818";
      ctx.strokeStyle = "#ffffff";
      ctx.moveTo(0, -12); ctx.lineTo(9, 9); ctx.lineTo(0, 4); ctx.lineTo(-9, 9);
      ctx.closePath();
      ctx.fill();
      ctx.stroke();
    }
  }

  function iconImage(icon) {
    if (!iconImages[icon]) {
      var image = document.createElement("canvas");
      image.width = image.height = ICON_SIZE;
      var ctx = image.getContext("2d");
      ctx.translate(ICON_SIZE / 2, ICON_SIZE / 2);
      drawIcon(ctx, icon);
      iconImages[icon] = image;
    }
    return iconImages[icon];
  }

  // An arrow for each of the eight headings, a grey crossed disc when offline. The click area is
  // the circle of the marker's radius.
  var VehicleMarker = L.CircleMarker.extend({
    options: { radius: 14, stroke: false, fill: false, interactive: true },

    initialize: function (latlng, icon, options) {
      L.CircleMarker.prototype.initialize.call(this, latlng, options);
      this.icon = icon;
    },

    setIcon: function (icon) {
      this.icon = icon;
      if (this._map) this._renderer._requestRedraw(this);
    },

    _updatePath: function () {
      var renderer = this._renderer;
      if (!renderer._drawing || this._empty()) return;
      var p = this._point;
      renderer._ctx.drawImage(iconImage(this.icon), Math.round(p.x) - ICON_SIZE / 2,
                              Math.round(p.y) - ICON_SIZE / 2);
    }
  });

  // ---- A line that grows ----

  // Points are added (and the oldest dropped) without projecting the others again: only a change
  // of zoom or a reset of the view projects every point. Drawing leaves out points closer than a
  // pixel to the last one drawn.
  var GrowingLine = L.Path.extend({
    options: { fill: false, interactive: false, weight: 3, color: "#1060d0" },

    initialize: function (options) {
      L.setOptions(this, options);
      this._latlngs = [];
      this._points = [];
      this._blocks = [];
      this._pxBounds = null;
    },

    // Adds [lat, lon] pairs at the end.
    append: function (pairs) {
      var first = this._latlngs.length;
      for (var i = 0; i < pairs.length; ++i) this._latlngs.push(L.latLng(pairs[i][0], pairs[i][1]));
      if (!this._map) return;
      var changed = null;
      if (first > 0 && this._points.length === first) changed = this._boundsOf(first - 1, first);
      for (i = first; i < this._latlngs.length; ++i) {
        var p = this._map.latLngToLayerPoint(this._latlngs[i]);
        this._points.push(p);
        this._addToBlock(i);
        this._pxBounds = this._pxBounds ? this._pxBounds.extend(p) : new L.Bounds(p, p);
        changed = changed ? changed.extend(p) : new L.Bounds(p, p);
      }
      this._redrawArea(changed);
    },

    // Drops the oldest count points.
    dropFirst: function (count) {
      count = Math.min(count, this._latlngs.length);
      if (count <= 0) return;
      var changed = this._map && this._points.length === this._latlngs.length
        ? this._boundsOf(0, Math.min(count, this._points.length - 1)) : null;
      this._latlngs.splice(0, count);
      this._points.splice(0, count);
      this._makeBlocks();
      this._redrawArea(changed);
    },

    clear: function () {
      this.dropFirst(this._latlngs.length);
      this._pxBounds = null;
    },

    size: function () { return this._latlngs.length; },

    _boundsOf: function (from, to) {
      var bounds = new L.Bounds(this._points[from], this._points[from]);
      for (var i = from + 1; i <= to && i < this._points.length; ++i) bounds.extend(this._points[i]);
      return bounds;
    },

    // Asks the canvas to draw again only where the line changed.
    _redrawArea: function (bounds) {
      var renderer = this._renderer;
      if (!this._map || !bounds || !renderer) return;
      var pad = this.options.weight + 1;
      renderer._redrawBounds = renderer._redrawBounds || new L.Bounds();
      renderer._redrawBounds.extend(bounds.min.subtract([pad, pad]));
      renderer._redrawBounds.extend(bounds.max.add([pad, pad]));
      renderer._redrawRequest = renderer._redrawRequest ||
        L.Util.requestAnimFrame(renderer._redraw, renderer);
    },

    _project: function () {
      var map = this._map, points = new Array(this._latlngs.length), bounds = null;
      for (var i = 0; i < this._latlngs.length; ++i) {
        var p = map.latLngToLayerPoint(this._latlngs[i]);
        points[i] = p;
        bounds = bounds ? bounds.extend(p) : new L.Bounds(p, p);
      }
      this._points = points;
      this._pxBounds = bounds;
      this._makeBlocks();
    },

    // The segments in blocks of BLOCK, each with the box of its points (the block's segments
    // end at its last point, which starts the next block's first segment).
    _addToBlock: function (i) {
      if (i === 0) return;
      var k = Math.floor((i - 1) / BLOCK), p = this._points[i], q = this._points[i - 1];
      var b = this._blocks[k];
      if (!b) b = this._blocks[k] = { x0: q.x, y0: q.y, x1: q.x, y1: q.y };
      b.x0 = Math.min(b.x0, p.x); b.y0 = Math.min(b.y0, p.y);
      b.x1 = Math.max(b.x1, p.x); b.y1 = Math.max(b.y1, p.y);
    },

    _makeBlocks: function () {
      this._blocks = [];
      for (var i = 1; i < this._points.length; ++i) this._addToBlock(i);
    },

    _update: function () {},

    _empty: function () { return this._points.length < 2; },

    // Only the segments that cross the area being drawn again are stroked, found by their
    // blocks: a marker moving over a long line costs what the line has under the marker.
    _updatePath: function () {
      var renderer = this._renderer, points = this._points, n = points.length;
      if (!renderer._drawing || n < 2) return;
      var area = renderer._redrawBounds, ctx = renderer._ctx;
      ctx.beginPath();
      if (!area) {
        this._strokeAll(ctx);
      } else {
        var pad = this.options.weight + 1, x0 = area.min.x - pad, y0 = area.min.y - pad;
        var x1 = area.max.x + pad, y1 = area.max.y + pad, any = false;
        for (var k = 0; k < this._blocks.length; ++k) {
          var b = this._blocks[k];
          if (!b || b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1) continue;
          var down = false, end = Math.min((k + 1) * BLOCK, n - 1);
          for (var i = k * BLOCK + 1; i <= end; ++i) {
            var p = points[i], q = points[i - 1];
            if (Math.max(p.x, q.x) < x0 || Math.min(p.x, q.x) > x1 ||
                Math.max(p.y, q.y) < y0 || Math.min(p.y, q.y) > y1) {
              down = false;
              continue;
            }
            if (!down) ctx.moveTo(q.x, q.y);
            ctx.lineTo(p.x, p.y);
            down = any = true;
          }
        }
        if (!any) return;
      }
      renderer._fillStroke(ctx, this);
    },

    // The whole line, leaving out points closer than a pixel to the last one drawn.
    _strokeAll: function (ctx) {
      var points = this._points, n = points.length, last = points[0];
      ctx.moveTo(last.x, last.y);
      for (var i = 1; i < n; ++i) {
        var p = points[i], dx = p.x - last.x, dy = p.y - last.y;
        if (dx * dx + dy * dy < 1 && i < n - 1) continue;
        ctx.lineTo(p.x, p.y);
        last = p;
      }
    },

    _containsPoint: function () { return false; }
  });

  // ---- A track of any length ----

  var LEVELS = 23;        // zooms 0 to 22
  var TRACK_BLOCK = 256;  // points whose box is kept together
  var TRACK_SEGMENT = 16 * TRACK_BLOCK;  // points kept in one set of arrays
  var STROKE_PIECE = 64;  // segments stroked together
  // Pixels between a drawn point and the next at a zoom: half a track's width, so that what is
  // left out stays under the line.
  var TRACK_DETAIL = 1.5;
  var MAX_SIN = Math.sin(85.0511287798 * Math.PI / 180);

  // Every point of a track as it was given (the data), with its place in the world at zoom 0
  // (Web Mercator, 256 pixels for the world) and the least zoom at which it is drawn: a point is
  // left out at a zoom where it lies closer than a pixel to the point drawn before it there. So a
  // zoom draws what it can show, however long the track, and a new point costs a few steps. The
  // points are kept in segments of TRACK_SEGMENT: a growing track adds one, never copies the
  // points it holds nor clears megabytes at once.
  function TrackData() {
    this.length = 0;
    this.segments = [];  // each { lat, lon, x, y, level } of TRACK_SEGMENT points
    this._lastDrawn = [];
    for (var z = 0; z < LEVELS; ++z) this._lastDrawn.push(-1);
    this.blocks = [];  // per TRACK_BLOCK points: their box, with the point before the first
    this.box = null;
  }

  TrackData.prototype.segmentOf = function (i) {
    return this.segments[Math.floor(i / TRACK_SEGMENT)];
  };
  TrackData.prototype.latAt = function (i) { return this.segmentOf(i).lat[i % TRACK_SEGMENT]; };
  TrackData.prototype.lonAt = function (i) { return this.segmentOf(i).lon[i % TRACK_SEGMENT]; };
  TrackData.prototype.xAt = function (i) { return this.segmentOf(i).x[i % TRACK_SEGMENT]; };
  TrackData.prototype.yAt = function (i) { return this.segmentOf(i).y[i % TRACK_SEGMENT]; };
  TrackData.prototype.levelAt = function (i) {
    return this.segmentOf(i).level[i % TRACK_SEGMENT];
  };

  TrackData.prototype.push = function (lat, lon) {
    var i = this.length++, at = i % TRACK_SEGMENT;
    if (at === 0) {
      this.segments.push({ lat: new Float64Array(TRACK_SEGMENT),
                           lon: new Float64Array(TRACK_SEGMENT),
                           x: new Float64Array(TRACK_SEGMENT), y: new Float64Array(TRACK_SEGMENT),
                           level: new Uint8Array(TRACK_SEGMENT) });
    }
    var seg = this.segments[this.segments.length - 1];
    var sin = Math.max(-MAX_SIN, Math.min(MAX_SIN, Math.sin(lat * Math.PI / 180)));
    var x = 256 * (0.5 + lon / 360);
    var y = 256 * (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI));
    seg.lat[at] = lat;
    seg.lon[at] = lon;
    seg.x[at] = x;
    seg.y[at] = y;
    var level = LEVELS, scale = 1, z, j;
    for (z = 0; z < LEVELS; ++z, scale *= 2) {
      j = this._lastDrawn[z];
      if (j < 0) { level = z; break; }
      var dx = (x - this.xAt(j)) * scale, dy = (y - this.yAt(j)) * scale;
      if (dx * dx + dy * dy >= TRACK_DETAIL * TRACK_DETAIL) { level = z; break; }
    }
    for (z = level; z < LEVELS; ++z) this._lastDrawn[z] = i;
    seg.level[at] = level;
    var k = Math.floor(i / TRACK_BLOCK), b = this.blocks[k];
    if (!b) {
      j = i > 0 ? i - 1 : i;
      var bx = this.xAt(j), by = this.yAt(j);
      b = this.blocks[k] = { x0: bx, y0: by, x1: bx, y1: by };
    }
    b.x0 = Math.min(b.x0, x); b.y0 = Math.min(b.y0, y);
    b.x1 = Math.max(b.x1, x); b.y1 = Math.max(b.y1, y);
    if (!this.box) this.box = { x0: x, y0: y, x1: x, y1: y };
    this.box.x0 = Math.min(this.box.x0, x); this.box.y0 = Math.min(this.box.y0, y);
    this.box.x1 = Math.max(this.box.x1, x); this.box.y1 = Math.max(this.box.y1, y);
  };

  // The points as [lat, lon] pairs.
  TrackData.prototype.toJSON = function () {
    var out = new Array(this.length);
    for (var i = 0; i < this.length; ++i) out[i] = [this.latAt(i), this.lonAt(i)];
    return out;
  };

  // A track drawn from its data at the current zoom: only the points that zoom draws, and of
  // them only those in the area being drawn, found by their blocks. A zoom step projects nothing:
  // a point's place on the canvas is its world place scaled, less the map's origin.
  // A long track is drawn over several animation frames: each frame draws its blocks for at most
  // sliceMs and leaves the rest to the next, so no frame holds the thread for the whole track.
  // The track needs a canvas of its own (below the vehicles), as the later frames draw onto what
  // the first one left. A redraw of the whole canvas, new data or the layer's removal ends the
  // drawing under way.
  var TrackLine = L.Path.extend({
    options: { fill: false, interactive: false, weight: 3, color: "#1060d0", sliceMs: 8,
               clock: function () {
                 return (window.performance && performance.now) ? performance.now() : Date.now();
               } },

    initialize: function (data, options) {
      L.setOptions(this, options);
      this.data = data;
      this._drawn = 0;
      this._scale = 1;
      this._origin = L.point(0, 0);
      this._zoomLevel = 0;
      this._pass = null;      // the drawing under way: its areas and the next block
      this._passFrame = null;
      this.segmentsDrawn = 0;  // by the drawing under way or the last one, so far
      this.slices = 0;         // frames that drawing has taken so far
      this.drawing = false;    // blocks are still to be drawn in a later frame
    },

    onRemove: function (map) {
      this._stopDrawing();
      L.Path.prototype.onRemove.call(this, map);
    },

    setData: function (data) {
      this._stopDrawing();
      // The old track's place is cleared as well as the new one's drawn.
      if (this._map) this.redraw();
      this.data = data;
      this._drawn = 0;
      if (this._map) {
        this._project();
        this.redraw();
      }
      this._drawn = data.length;
    },

    // The data has grown: the canvas is drawn again where the new points are.
    grown: function () {
      var data = this.data, from = Math.max(0, this._drawn - 1), to = data.length;
      this._drawn = to;
      if (!this._map || to - from < 1) return;
      this._project();
      if (to - from > TRACK_BLOCK) {
        this.redraw();
        return;
      }
      var area = null;
      for (var i = from; i < to; ++i) {
        var p = this._toLayer(i);
        area = area ? area.extend(p) : new L.Bounds(p, p);
      }
      var renderer = this._renderer, pad = this.options.weight + 1;
      renderer._redrawBounds = renderer._redrawBounds || new L.Bounds();
      renderer._redrawBounds.extend(area.min.subtract([pad, pad]));
      renderer._redrawBounds.extend(area.max.add([pad, pad]));
      renderer._redrawRequest = renderer._redrawRequest ||
        L.Util.requestAnimFrame(renderer._redraw, renderer);
    },

    _toLayer: function (i) {
      return L.point(this.data.xAt(i) * this._scale - this._origin.x,
                     this.data.yAt(i) * this._scale - this._origin.y);
    },

    _project: function () {
      var map = this._map, zoom = map.getZoom(), box = this.data.box;
      this._scale = Math.pow(2, zoom);
      this._origin = map.getPixelOrigin();
      this._zoomLevel = Math.max(0, Math.min(LEVELS - 1, Math.round(zoom)));
      this._pxBounds = box ? new L.Bounds(
        L.point(box.x0 * this._scale - this._origin.x, box.y0 * this._scale - this._origin.y),
        L.point(box.x1 * this._scale - this._origin.x, box.y1 * this._scale - this._origin.y))
        : null;
    },

    _update: function () {},

    _empty: function () { return this.data.length < 2; },

    _stopDrawing: function () {
      if (this._passFrame !== null) L.Util.cancelAnimFrame(this._passFrame);
      this._passFrame = null;
      this._pass = null;
      this.drawing = false;
    },

    // The renderer has cleared an area (the whole canvas or a part): the blocks there are drawn
    // again, as many as a slice allows; a part cleared while a drawing is under way gets the
    // blocks that drawing has done at once and the rest with it.
    _updatePath: function () {
      var renderer = this._renderer;
      if (!renderer._drawing) return;
      var whole = !renderer._redrawBounds, bounds = renderer._redrawBounds || renderer._bounds;
      var pad = this.options.weight + 1, s = this._scale, o = this._origin;
      // The area in world places at zoom 0.
      var area = { x0: (bounds.min.x - pad + o.x) / s, y0: (bounds.min.y - pad + o.y) / s,
                   x1: (bounds.max.x + pad + o.x) / s, y1: (bounds.max.y + pad + o.y) / s,
                   px: bounds };
      if (whole || !this._pass) {
        this._stopDrawing();
        this.segmentsDrawn = 0;
        this.slices = 0;
        if (this.data.length < 2) return;
        this._pass = { areas: [area], next: 0 };
      } else {
        this._drawBlocks([area], 0, this._pass.next, null);
        this._pass.areas.push(area);
        return;
      }
      this._slice(false);
    },

    // One frame's share of the drawing under way.
    _slice: function (clip) {
      this._passFrame = null;
      var pass = this._pass, renderer = this._renderer;
      if (!pass || !this._map || !renderer._ctx) return;
      var ctx = renderer._ctx;
      if (clip) {
        // Later frames draw only where the drawing's areas were cleared.
        ctx.save();
        ctx.beginPath();
        for (var a = 0; a < pass.areas.length; ++a) {
          var px = pass.areas[a].px;
          ctx.rect(px.min.x, px.min.y, px.max.x - px.min.x, px.max.y - px.min.y);
        }
        ctx.clip();
      }
      this.slices += 1;
      pass.next = this._drawBlocks(pass.areas, pass.next, this.data.blocks.length,
                                   this.options.clock() + this.options.sliceMs);
      if (clip) ctx.restore();
      if (pass.next < this.data.blocks.length) {
        this.drawing = true;
        var self = this;
        this._passFrame = L.Util.requestAnimFrame(function () { self._slice(true); });
      } else {
        this._pass = null;
        this.drawing = false;
      }
    },

    // Strokes the blocks from..to that lie in one of the areas; with a deadline it stops after
    // the block that passes it (one block at least). Answers the block it stopped before.
    _drawBlocks: function (areas, from, to, deadline) {
      var renderer = this._renderer, data = this.data, n = data.length;
      var s = this._scale, o = this._origin, level = this._zoomLevel;
      var ctx = renderer._ctx, down = false, count = 0, k;
      var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (var a = 0; a < areas.length; ++a) {
        x0 = Math.min(x0, areas[a].x0); y0 = Math.min(y0, areas[a].y0);
        x1 = Math.max(x1, areas[a].x1); y1 = Math.max(y1, areas[a].y1);
      }
      ctx.beginPath();
      for (k = from; k < to; ++k) {
        if (deadline !== null && k > from && this.options.clock() >= deadline) break;
        var b = data.blocks[k];
        if (b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1) {
          down = false;
          continue;
        }
        // A block lies in one segment: its points are read there.
        var first = k * TRACK_BLOCK, seg = data.segmentOf(first);
        var base = first - first % TRACK_SEGMENT, X = seg.x, Y = seg.y, L_ = seg.level;
        var end = Math.min((k + 1) * TRACK_BLOCK, n);
        for (var i = first; i < end; ++i) {
          var at = i - base;
          if (L_[at] > level && i !== n - 1) continue;
          if (!down) {
            var j = i - 1;
            while (j >= 0 && data.levelAt(j) > level) --j;
            var from_ = j >= 0 ? j : i;
            ctx.moveTo(data.xAt(from_) * s - o.x, data.yAt(from_) * s - o.y);
            down = true;
          }
          ctx.lineTo(X[at] * s - o.x, Y[at] * s - o.y);
          // The canvas strokes a long path in time that grows faster than its length: the line
          // goes out in short pieces.
          if (++count % STROKE_PIECE === 0) {
            renderer._fillStroke(ctx, this);
            ctx.beginPath();
            ctx.moveTo(X[at] * s - o.x, Y[at] * s - o.y);
          }
        }
      }
      this.segmentsDrawn += count;
      if (count % STROKE_PIECE !== 0) renderer._fillStroke(ctx, this);
      return k;
    },

    _containsPoint: function () { return false; }
  });

  root.MapLayers = {
    ICONS: ICONS,
    OFFLINE: OFFLINE,
    iconFor: iconFor,
    DegreeGrid: DegreeGrid,
    VehicleMarker: VehicleMarker,
    GrowingLine: GrowingLine,
    TrackData: TrackData,
    TrackLine: TrackLine
  };
})(window);
