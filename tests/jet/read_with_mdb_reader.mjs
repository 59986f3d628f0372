// Prints every table of an Access file as JSON, read with the npm package mdb-reader; dates
// as "YYYY-MM-DD HH:MM:SS" (mdb-reader gives them as instants in UTC).
import { readFileSync } from "fs";
import { createRequire } from "module";
import path from "path";

const require = createRequire(path.join(process.env.NODE_PATH, "noop.js"));
const { default: MDBReader } = await import(require.resolve("mdb-reader"));
const reader = new MDBReader(readFileSync(process.argv[2]));
const tables = {};
for (const name of reader.getTableNames()) {
  tables[name] = reader.getTable(name).getData().map((row) =>
    Object.fromEntries(Object.entries(row).map(([k, v]) => [k, v instanceof Date ? v.toISOString().slice(0, 19).replace("T", " ") : v])));
}
console.log(JSON.stringify(tables));
