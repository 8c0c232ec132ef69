// Resolves URL inputs against bases with whatwg-url, the URL Standard's
// reference implementation, for the C++ tests to compare with.
//
//   node whatwg_url_oracle.js INPUTS.json BASES.json > RESULTS.json
//
// INPUTS and BASES each hold one JSON array of strings. Prints one JSON
// array of strings: for each base in turn, for each input, the href of the
// result, or "failure" (which no href can be: every href holds a ":").
"use strict";
const fs = require("fs");
const { URL } = require("whatwg-url");

const [inputsPath, basesPath] = process.argv.slice(2);
const inputs = JSON.parse(fs.readFileSync(inputsPath, "utf8"));
const bases = JSON.parse(fs.readFileSync(basesPath, "utf8"));
const results = [];
for (const base of bases) {
  for (const input of inputs) {
    try {
      results.push(new URL(input, base).href);
    } catch {
      results.push("failure");
    }
  }
}
process.stdout.write(JSON.stringify(results));
