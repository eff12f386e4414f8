#!/usr/bin/env node
// Draws the Discord asset pack in assets/discord: one 1024 x 1024 PNG for every image key
// Quillcast sends (favicon, idle and each language key of src/editor/language_image.cpp),
// from the devicon icons where devicon has the language and as a badge with its name where
// it has not. Run it again after adding a language; the build and the tests only read the
// committed pictures. Needs Node.js; installs devicon and resvg into a scratch folder
// outside the repository, and Debian's fonts-dejavu-core when the font is missing.
//
//   node scripts/build-discord-assets.mjs

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const packDir = join(root, "assets", "discord");
const licenceFile = "LICENSE-devicon.txt";
const deviconVersion = "2.17.0";
const resvgVersion = "2.6.2";
const fontDir = "/usr/share/fonts/truetype/dejavu";
const font = join(fontDir, "DejaVuSans-Bold.ttf");
const size = 1024;

// Language keys drawn from a devicon icon, by the icon's folder name.
const deviconIcons = {
  php: "php", c: "c", cpp: "cplusplus", csharp: "csharp", objectivec: "objectivec", java: "java",
  html: "html5", xml: "xml", visualbasic: "visualbasic", javascript: "javascript", css: "css3",
  perl: "perl", python: "python", lua: "lua", fortran: "fortran", ruby: "ruby", matlab: "matlab",
  haskell: "haskell", cmake: "cmake", yaml: "yaml", r: "r", coffeescript: "coffeescript", json: "json",
  swift: "swift", erlang: "erlang", rust: "rust", git: "git", markdown: "markdown",
  typescript: "typescript", tex: "tex", ocaml: "ocaml", cobol: "cobol", powershell: "powershell",
  latex: "latex", nim: "nim", mssql: "microsoftsqlserver", gdscript: "godot", go: "go",
  kotlin: "kotlin", dart: "dart", scala: "scala", vue: "vuejs", svelte: "svelte", zig: "zig",
  elixir: "elixir", clojure: "clojure", clojurescript: "clojurescript", fsharp: "fsharp",
  julia: "julia", dockerfile: "docker", terraform: "terraform", graphql: "graphql", scss: "sass",
  sass: "sass", less: "less", stylus: "stylus", postcss: "postcss", jsx: "react", gradle: "gradle",
  groovy: "groovy", jenkins: "jenkins", nix: "nixos", solidity: "solidity", elm: "elm",
  crystal: "crystal", purescript: "purescript", racket: "racket", handlebars: "handlebars",
  pug: "pug", astro: "astro", glsl: "opengl", wgsl: "webgpu", arduino: "arduino",
  processing: "processing", webassembly: "wasm", llvm: "llvm", gleam: "gleam", vim: "vim",
  apache: "apache", nginx: "nginx", bazel: "bazel", awk: "awk", zsh: "zsh", haxe: "haxe",
  vala: "vala", prisma: "prisma", jupyter: "jupyter", gherkin: "cucumber",
  plantuml: "unifiedmodelinglanguage", wolfram: "wolfram", qml: "qt", emacslisp: "emacs",
};

// How a badge writes a language's name; "\n" breaks the line. Other badges show the name
// as the table writes it, capitalised.
const badgeLabels = {
  cmd: "Batch", sql: "SQL", lisp: "Lisp", assembly: "Assembly", properties: "Properties",
  makefile: "Makefile", pascal: "Pascal", ini: "INI", nfo: "NFO", asp: "ASP",
  actionscript: "Action\nScript", nsis: "NSIS", tcl: "Tcl", scheme: "Scheme", diff: "Diff",
  postscript: "Post\nScript", smalltalk: "Smalltalk", vhdl: "VHDL", kixtart: "KiXtart",
  autoit: "AutoIt", ada: "Ada", verilog: "Verilog", innosetup: "Inno\nSetup", gui4cli: "Gui4Cli",
  d: "D", jsp: "JSP", baanc: "BaanC", srecord: "S-Record", intelhex: "Intel\nHEX",
  tektronixhex: "Tektronix\nHEX", asn1: "ASN.1", avisynth: "AviSynth", blitzbasic: "Blitz\nBasic",
  purebasic: "Pure\nBasic", freebasic: "Free\nBASIC", csound: "Csound", escript: "EScript",
  forth: "Forth", mmixal: "MMIXAL", nncrontab: "nnCron\ntab", oscript: "OScript", rebol: "REBOL",
  registry: "Registry", spice: "SPICE", txt2tags: "txt2tags", visualprolog: "Visual\nProlog",
  json5: "JSON5", hollywood: "Hollywood", raku: "Raku", toml: "TOML", sas: "SAS",
  protobuf: "Protocol\nBuffers", liquid: "Liquid", razor: "Razor", mdx: "MDX",
  restructuredtext: "reStructured\nText", asciidoc: "AsciiDoc", csv: "CSV", bibtex: "BibTeX",
  typst: "Typst", cuda: "CUDA", hlsl: "HLSL", hcl: "HCL", bicep: "Bicep", jinja: "Jinja",
  twig: "Twig", haml: "Haml", mustache: "Mustache", reason: "Reason", dotenv: ".env",
  editorconfig: "Editor\nConfig", fish: "fish", mermaid: "Mermaid", graphviz: "Graphviz",
  autohotkey: "Auto\nHotkey", applescript: "Apple\nScript", meson: "Meson", ninja: "Ninja",
  cython: "Cython",
};

const badgeColours = [
  "#1e6fd9", "#0f8a6a", "#b5462c", "#7a3fb8", "#c2185b", "#00838f", "#5d6d1e", "#9c5b00",
  "#3949ab", "#2e7d32", "#ad1457", "#455a64", "#6d4c41", "#00695c", "#8e24aa", "#c62828",
];

function run(command, args, options = {}) {
  execFileSync(command, args, { stdio: "inherit", ...options });
}

function installTools() {
  if (!existsSync(font)) {
    const apt = (...args) => (process.getuid() === 0 ? run("apt-get", args) : run("sudo", ["apt-get", ...args]));
    apt("update");
    apt("install", "-y", "--no-install-recommends", "fonts-dejavu-core");
  }
  const tools = join(tmpdir(), "quillcast-asset-tools");
  mkdirSync(tools, { recursive: true });
  if (!existsSync(join(tools, "node_modules", "devicon", "package.json")) ||
      !existsSync(join(tools, "node_modules", "@resvg", "resvg-js", "package.json"))) {
    run("npm", ["install", "--prefix", tools, "--no-audit", "--no-fund", "--no-save",
                `devicon@${deviconVersion}`, `@resvg/resvg-js@${resvgVersion}`]);
  }
  const require = createRequire(join(tools, "node_modules", "."));
  const deviconDir = join(tools, "node_modules", "devicon");
  const version = JSON.parse(readFileSync(join(deviconDir, "package.json"), "utf8")).version;
  if (version !== deviconVersion) throw new Error(`devicon ${version} found, ${deviconVersion} wanted`);
  return { Resvg: require("@resvg/resvg-js").Resvg, deviconDir };
}

// The languages' names and keys, as the rows of the table in the code write them.
function languageKeys() {
  const source = readFileSync(join(root, "src", "editor", "language_image.cpp"), "utf8");
  const rows = [...source.matchAll(/^\s*\{"([^"]+)", "([a-z0-9]+)",/gm)];
  if (rows.length === 0) throw new Error("no language rows found in language_image.cpp");
  return new Map(rows.map(([, name, key]) => [key, name]));
}

function render(Resvg, svg) {
  return new Resvg(svg, {
    fitTo: { mode: "width", value: size },
    font: { fontFiles: [font], loadSystemFonts: false, defaultFontFamily: "DejaVu Sans" },
  }).render().asPng();
}

function tile(fill, content) {
  return `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ` +
    `width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    `<rect width="${size}" height="${size}" rx="192" fill="${fill}"/>${content}</svg>`;
}

function deviconSvg(deviconDir, icon) {
  for (const variant of ["original", "plain", "original-wordmark", "plain-wordmark"]) {
    const file = join(deviconDir, "icons", icon, `${icon}-${variant}.svg`);
    if (!existsSync(file)) continue;
    const inner = readFileSync(file, "utf8").replace(/<\?xml[^>]*\?>/, "").trim();
    // The icon's own <svg> becomes a nested viewport in the middle of the tile.
    const placed = inner.replace(/^<svg\b([^>]*)>/, (_, attributes) =>
      `<svg${attributes.replace(/\s(width|height|x|y)="[^"]*"/g, "")} x="152" y="152" width="720" height="720">`);
    return tile("#f4f5f7", placed);
  }
  throw new Error(`devicon has no usable picture in icons/${icon}`);
}

function escapeXml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function textWidth(Resvg, text, fontSize) {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="1000">` +
    `<text x="0" y="800" font-family="DejaVu Sans" font-weight="bold" font-size="${fontSize}">` +
    `${escapeXml(text)}</text></svg>`;
  const box = new Resvg(svg, { font: { fontFiles: [font], loadSystemFonts: false } }).getBBox();
  return box ? box.width : 0;
}

function badgeSvg(Resvg, key, label) {
  const lines = label.split("\n");
  const widest = Math.max(...lines.map((line) => textWidth(Resvg, line, 100)));
  const fontSize = Math.min(lines.length === 1 ? 340 : 230, Math.floor((100 * 800) / widest));
  const lineHeight = fontSize * 1.1;
  // Centre the block of lines on the tile; a baseline sits about 0.36 em below a line's middle.
  const firstBaseline = size / 2 - ((lines.length - 1) * lineHeight) / 2 + fontSize * 0.36;
  const text = lines.map((line, i) =>
    `<text x="${size / 2}" y="${(firstBaseline + i * lineHeight).toFixed(1)}" text-anchor="middle" ` +
    `font-family="DejaVu Sans" font-weight="bold" font-size="${fontSize}" fill="#ffffff">` +
    `${escapeXml(line)}</text>`).join("");
  let hash = 0;
  for (const c of key) hash = (hash * 31 + c.charCodeAt(0)) >>> 0;
  return tile(badgeColours[hash % badgeColours.length], text);
}

// Notepad++ itself, drawn for Quillcast: a page with a folded corner and a "++".
const faviconSvg = tile("#1b2a3a",
  `<path d="M272 160h360l140 140v564H272z" fill="#ffffff"/>` +
  `<path d="M632 160v140h140z" fill="#c9d3dd"/>` +
  `<g stroke="#9fb3c8" stroke-width="28" stroke-linecap="round">` +
  `<path d="M342 380h340M342 460h340M342 540h200"/></g>` +
  `<g fill="#3fb950"><rect x="430" y="650" width="200" height="56" rx="12"/>` +
  `<rect x="502" y="578" width="56" height="200" rx="12"/>` +
  `<rect x="640" y="650" width="200" height="56" rx="12"/>` +
  `<rect x="712" y="578" width="56" height="200" rx="12"/></g>`);

// The idle status: a crescent moon and sleep marks.
const idleSvg = tile("#23263a",
  `<path d="M560 212a300 300 0 1 0 252 462a250 250 0 1 1-252-462z" fill="#f5c542"/>` +
  `<g fill="none" stroke="#c8cde8" stroke-width="30" stroke-linecap="round" stroke-linejoin="round">` +
  `<path d="M640 250h110l-110 120h110"/><path d="M790 420h70l-70 80h70"/></g>`);

function main() {
  const { Resvg, deviconDir } = installTools();
  const languages = languageKeys();
  const pictures = new Map([["favicon", faviconSvg], ["idle", idleSvg]]);
  const fromDevicon = [];
  for (const [key, name] of languages) {
    if (pictures.has(key)) continue;
    if (deviconIcons[key]) {
      pictures.set(key, deviconSvg(deviconDir, deviconIcons[key]));
      fromDevicon.push(`${key}.png (${deviconIcons[key]})`);
    } else {
      const label = badgeLabels[key] ?? name.charAt(0) + name.slice(1).toLowerCase();
      pictures.set(key, badgeSvg(Resvg, key, label));
    }
  }

  mkdirSync(packDir, { recursive: true });
  for (const file of readdirSync(packDir)) {
    if (file.endsWith(".png") && !pictures.has(file.slice(0, -4))) rmSync(join(packDir, file));
  }
  for (const [key, svg] of pictures) writeFileSync(join(packDir, `${key}.png`), render(Resvg, svg));

  const licence = readFileSync(join(deviconDir, "LICENSE"), "utf8");
  writeFileSync(join(packDir, licenceFile),
    `These pictures are drawn from the icons of devicon ${deviconVersion} ` +
    `(the icon's folder name in brackets):\n\n${fromDevicon.sort().join("\n")}\n\n` +
    `The logos belong to their owners. devicon is distributed under this licence:\n\n${licence}`);

  console.log(`${pictures.size} pictures in ${packDir}: ${fromDevicon.length} from devicon, ` +
    `${pictures.size - 2 - fromDevicon.length} badges, favicon and idle`);
}

main();
