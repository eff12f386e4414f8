#!/usr/bin/env node
// Draws, as SVG, Discord's profile card (dark theme) for one SET_ACTIVITY activity: the
// heading, the large picture with the small one in its corner, the application's name, the
// details and state lines, the elapsed time and the buttons. Pictures come from
// assets/discord, also for an https address that names <key>.png; nothing is fetched.
// Lengths are in CSS pixels of Discord's 340-pixel-wide card; the SVG asks for twice that.
//
//   node scripts/profile-card-svg.mjs ACTIVITY.json > card.svg

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const assetDir = join(root, "assets", "discord");
const fontDir = "/usr/share/fonts/truetype/dejavu";
const applicationName = "Notepad++";
const elapsed = "00:12 elapsed";

const colour = {
  panel: "#111214",
  heading: "#b5bac1",
  name: "#f2f3f5",
  text: "#dbdee1",
  button: "#4e5058",
  buttonText: "#ffffff",
};
const width = 340;
const pad = 16;
const large = 80;
const small = 26;
const ring = 3;
const lineHeight = 18;
const buttonHeight = 32;
const buttonGap = 8;

// Advance widths from the font itself, so that a line too long for the card is cut where
// the renderer would overflow, not where a guess says.
function fontMetrics(file) {
  const font = readFileSync(file);
  const tables = {};
  for (let i = 0, n = font.readUInt16BE(4); i < n; ++i) {
    const entry = 12 + 16 * i;
    tables[font.toString("latin1", entry, entry + 4)] = font.readUInt32BE(entry + 8);
  }
  const unitsPerEm = font.readUInt16BE(tables.head + 18);
  const longMetrics = font.readUInt16BE(tables.hhea + 34);
  const advance = (glyph) => font.readUInt16BE(tables.hmtx + 4 * Math.min(glyph, longMetrics - 1));
  let format4 = -1;
  for (let i = 0, n = font.readUInt16BE(tables.cmap + 2); i < n; ++i) {
    const record = tables.cmap + 4 + 8 * i;
    const sub = tables.cmap + font.readUInt32BE(record + 4);
    if (font.readUInt16BE(record) === 3 && font.readUInt16BE(record + 2) === 1 && font.readUInt16BE(sub) === 4)
      format4 = sub;
  }
  const segments = font.readUInt16BE(format4 + 6) / 2;
  const ends = format4 + 14;
  const starts = ends + 2 * segments + 2;
  const deltas = starts + 2 * segments;
  const offsets = deltas + 2 * segments;
  const glyphOf = (code) => {
    for (let s = 0; s < segments; ++s) {
      if (code > font.readUInt16BE(ends + 2 * s))
        continue;
      const start = font.readUInt16BE(starts + 2 * s);
      if (code < start)
        return 0;
      const delta = font.readUInt16BE(deltas + 2 * s);
      const offset = font.readUInt16BE(offsets + 2 * s);
      if (offset === 0)
        return (code + delta) & 0xffff;
      const glyph = font.readUInt16BE(offsets + 2 * s + offset + 2 * (code - start));
      return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
    }
    return 0;
  };
  return (text, size) => {
    let units = 0;
    for (const ch of text)
      units += advance(glyphOf(ch.codePointAt(0) > 0xffff ? 0xfffd : ch.codePointAt(0)));
    return (units * size) / unitsPerEm;
  };
}

const fonts = {
  normal: { family: "DejaVu Sans", weight: 400, measure: fontMetrics(join(fontDir, "DejaVuSans.ttf")) },
  bold: { family: "DejaVu Sans", weight: 700, measure: fontMetrics(join(fontDir, "DejaVuSans-Bold.ttf")) },
};

function escape(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

function fit(text, font, size, room) {
  if (font.measure(text, size) <= room)
    return text;
  const chars = [...text];
  while (chars.length > 0 && font.measure(chars.join("") + "…", size) > room)
    chars.pop();
  return chars.join("").trimEnd() + "…";
}

function textLine(text, { x, y, font, size, fill, room, anchor = "start" }) {
  const shown = escape(fit(text, font, size, room));
  return `<text x="${x}" y="${y}" font-family="${font.family}" font-weight="${font.weight}" ` +
    `font-size="${size}" fill="${fill}" text-anchor="${anchor}">${shown}</text>`;
}

// An asset key, or an https address whose last path part is <key>.png.
function assetFile(image) {
  let key = image;
  if (/^https:\/\//i.test(image)) {
    const last = new URL(image).pathname.split("/").pop();
    if (!/\.png$/i.test(last))
      throw new Error(`no picture in assets/discord for ${image}`);
    key = decodeURIComponent(last).slice(0, -4);
  }
  if (!/^[A-Za-z0-9_.-]+$/.test(key))
    throw new Error(`not an asset key: ${key}`);
  return join(assetDir, `${key}.png`);
}

function picture(image, x, y, size, clip) {
  const data = readFileSync(assetFile(image)).toString("base64");
  return `<image x="${x}" y="${y}" width="${size}" height="${size}" clip-path="url(#${clip})" ` +
    `preserveAspectRatio="xMidYMid slice" href="data:image/png;base64,${data}"/>`;
}

function card(activity) {
  const assets = activity.assets ?? {};
  const buttons = (activity.buttons ?? []).slice(0, 2);
  const lines = [
    { text: applicationName, font: fonts.bold, size: 14, fill: colour.name },
    activity.details && { text: activity.details, font: fonts.normal, size: 13, fill: colour.text },
    activity.state && { text: activity.state, font: fonts.normal, size: 13, fill: colour.text },
    activity.timestamps?.start !== undefined && { text: elapsed, font: fonts.normal, size: 13, fill: colour.text },
  ].filter(Boolean);

  const headingY = pad + 12;
  const rowY = headingY + 12;
  const hasPicture = assets.large_image !== undefined;
  const textX = hasPicture ? pad + large + 12 : pad;
  const room = width - pad - textX;
  const rowHeight = Math.max(hasPicture ? large : 0, lines.length * lineHeight);
  const buttonsY = rowY + rowHeight + 12;
  const height = (buttons.length > 0 ? buttonsY + buttons.length * (buttonHeight + buttonGap) - buttonGap : rowY + rowHeight) + pad;

  const body = [];
  body.push(textLine("Playing a game", { x: pad, y: headingY, font: fonts.bold, size: 12, fill: colour.heading, room: width - 2 * pad }));
  const smallX = pad + large - small + 4;
  const smallY = rowY + large - small + 4;
  const defs = [
    `<clipPath id="large"><rect x="${pad}" y="${rowY}" width="${large}" height="${large}" rx="8"/></clipPath>`,
    `<clipPath id="small"><circle cx="${smallX + small / 2}" cy="${smallY + small / 2}" r="${small / 2}"/></clipPath>`,
  ];
  if (hasPicture) {
    body.push(picture(assets.large_image, pad, rowY, large, "large"));
    if (assets.small_image !== undefined) {
      body.push(`<circle cx="${smallX + small / 2}" cy="${smallY + small / 2}" r="${small / 2 + ring}" fill="${colour.panel}"/>`);
      body.push(picture(assets.small_image, smallX, smallY, small, "small"));
    }
  }
  const firstBaseline = rowY + (rowHeight - lines.length * lineHeight) / 2 + 14;
  lines.forEach((line, i) => {
    body.push(textLine(line.text, { x: textX, y: firstBaseline + i * lineHeight, font: line.font, size: line.size, fill: line.fill, room }));
  });
  buttons.forEach((button, i) => {
    const y = buttonsY + i * (buttonHeight + buttonGap);
    body.push(`<rect x="${pad}" y="${y}" width="${width - 2 * pad}" height="${buttonHeight}" rx="4" fill="${colour.button}"/>`);
    body.push(textLine(String(button.label), { x: width / 2, y: y + 20.5, font: fonts.normal, size: 13, fill: colour.buttonText, room: width - 4 * pad, anchor: "middle" }));
  });

  return [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${2 * width}" height="${2 * height}" viewBox="0 0 ${width} ${height}">`,
    `<defs>${defs.join("")}</defs>`,
    `<rect width="${width}" height="${height}" rx="8" fill="${colour.panel}"/>`,
    ...body,
    `</svg>`,
    "",
  ].join("\n");
}

const [file] = process.argv.slice(2);
if (!file) {
  console.error("usage: node scripts/profile-card-svg.mjs ACTIVITY.json > card.svg");
  process.exit(2);
}
try {
  process.stdout.write(card(JSON.parse(readFileSync(file, "utf8"))));
} catch (error) {
  console.error(`profile-card-svg: ${error.message}`);
  process.exit(1);
}
