// Decoder of the PNG screenshots Chromium takes (8-bit RGB or RGBA, not
// interlaced), for pixel probes.
'use strict';
const zlib = require('node:zlib');

class PNG {
  constructor(width, height, rgba) {
    this.width = width;
    this.height = height;
    this.rgba = rgba;
  }

  static decode(buffer) {
    const buf = Buffer.from(buffer);
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    const idat = [];
    while (at < buf.length) {
      const size = buf.readUInt32BE(at), kind = buf.toString('latin1', at + 4, at + 8);
      const body = buf.subarray(at + 8, at + 8 + size);
      if (kind === 'IHDR') {
        width = body.readUInt32BE(0);
        height = body.readUInt32BE(4);
        depth = body[8];
        type = body[9];
        interlace = body[12];
      } else if (kind === 'IDAT') {
        idat.push(body);
      } else if (kind === 'IEND') {
        break;
      }
      at += 12 + size;
    }
    if (depth !== 8 || (type !== 2 && type !== 6) || interlace) throw new Error(`unsupported PNG (${depth}, ${type})`);
    const channels = type === 6 ? 4 : 3, stride = width * channels;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const out = Buffer.alloc(width * height * 4);
    let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
      const filter = raw[y * (stride + 1)];
      const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      for (let i = 0; i < stride; ++i) {
        const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
        let p = src[i];
        if (filter === 1) p += a;
        else if (filter === 2) p += b;
        else if (filter === 3) p += (a + b) >> 1;
        else if (filter === 4) {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        line[i] = p & 255;
      }
      for (let x = 0; x < width; ++x) {
        const o = (y * width + x) * 4;
        out[o] = line[x * channels];
        out[o + 1] = line[x * channels + 1];
        out[o + 2] = line[x * channels + 2];
        out[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
      }
      [prev, line] = [line, prev];
    }
    return new PNG(width, height, out);
  }

  // [r, g, b] at CSS pixel (x, y) from the top-left.
  pixel(x, y) {
    const o = (Math.floor(y) * this.width + Math.floor(x)) * 4;
    return [this.rgba[o], this.rgba[o + 1], this.rgba[o + 2]];
  }

  near(x, y, rgb, tolerance) {
    return this.pixel(x, y).every((v, i) => Math.abs(v - rgb[i]) <= tolerance);
  }
}

module.exports = {PNG};
