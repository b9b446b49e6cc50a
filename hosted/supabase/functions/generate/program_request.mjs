// The program's own request, the one shape the generate function forwards: so that nobody reaches
// the operator's model with other settings (more candidates, tools, system instructions) through
// a signed-in account. Also whether a model's answer holds what the program takes from it.

const accepted =
  'Only the program\'s request is accepted ({"contents":[{"parts":[{"text":…}]}],' +
  '"generationConfig":{"temperature":…}}): ';

function isObject(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function quoted(name) {
  return JSON.stringify(name.length > 100 ? `${name.slice(0, 100)}…` : name);
}

// The body, read whole before anything is charged: { bytes }, or { status, message } when it is
// over `maxBytes` (413) or ended before it was all sent (400).
export async function readBodyWithin(request, maxBytes) {
  const tooLarge = {
    status: 413,
    message: `The request is too large: at most ${maxBytes} bytes are accepted (QUELVO_MAX_PROMPT_BYTES)`,
  };
  const declared = Number.parseInt(request.headers.get("content-length") ?? "", 10);
  if (Number.isInteger(declared) && declared > maxBytes) return tooLarge;
  if (!request.body) return { bytes: new Uint8Array(0) };
  const reader = request.body.getReader();
  const chunks = [];
  let size = 0;
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > maxBytes) {
        reader.cancel().catch(() => {});
        return tooLarge;
      }
      chunks.push(value);
    }
  } catch {
    return { status: 400, message: "The request body was cut short; nothing was charged" };
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return { bytes };
}

// How many members (`"name":`) the objects of valid JSON text hold, counting repeats, which
// JSON.parse drops silently (and a model's parser might not).
function memberCount(text) {
  let count = 0;
  let inString = false;
  let afterString = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (inString) {
      if (c === "\\") ++i;
      else if (c === '"') {
        inString = false;
        afterString = true;
      }
      continue;
    }
    if (c === '"') {
      inString = true;
      continue;
    }
    if (afterString && c === ":") ++count;
    if (c !== " " && c !== "\t" && c !== "\n" && c !== "\r") afterString = false;
  }
  return count;
}

// The object's problem when it holds a member other than `names` or misses the first of them.
function membersProblem(object, what, names) {
  if (!isObject(object)) return `${what} is not an object`;
  for (const name of Object.keys(object))
    if (!names.includes(name)) return `the member ${quoted(name)} is not accepted`;
  if (!(names[0] in object)) return `${what} has no "${names[0]}"`;
  return null;
}

function shapeProblem(body) {
  const problem = membersProblem(body, "the body", ["contents", "generationConfig"]);
  if (problem) return problem;
  const contents = body.contents;
  if (!Array.isArray(contents)) return '"contents" is not an array';
  if (contents.length !== 1) return contents.length ? "contents holds one content" : "contents is empty";
  const content = contents[0];
  const contentProblem = membersProblem(content, "the content", ["parts"]);
  if (contentProblem) return contentProblem;
  const parts = content.parts;
  if (!Array.isArray(parts)) return '"parts" is not an array';
  if (parts.length !== 1) return parts.length ? "a content holds one part" : "the content has no part";
  const partProblem = membersProblem(parts[0], "the part", ["text"]);
  if (partProblem) return partProblem;
  if (typeof parts[0].text !== "string") return "the prompt text is not a text";
  if (parts[0].text === "") return "the prompt text is empty";
  if ("generationConfig" in body) {
    const configProblem = membersProblem(body.generationConfig, '"generationConfig"', ["temperature"]);
    if (configProblem) return configProblem;
    const temperature = body.generationConfig.temperature;
    if (typeof temperature !== "number" || !(temperature >= 0 && temperature <= 2))
      return "the temperature must be from 0 to 2";
  }
  return null;
}

// { body } (parsed) when the bytes are exactly the program's request, else { problem }: one
// content, one part with a non-empty text, an optional temperature from 0 to 2, nothing else,
// no member twice.
export function checkProgramRequest(bytes) {
  let text;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return { problem: accepted + "the body is not UTF-8 text" };
  }
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    return { problem: accepted + "the body is not JSON" };
  }
  const problem = shapeProblem(body);
  if (problem) return { problem: accepted + problem };
  const members = 3 + ("generationConfig" in body ? 2 : 0);
  if (memberCount(text) !== members) return { problem: accepted + "a member appears twice" };
  return { body };
}

// Whether a generateContent answer holds a non-empty candidates[0].content.parts[0].text.
export function answerHasText(bytes) {
  try {
    const answer = JSON.parse(new TextDecoder().decode(bytes));
    const text = answer?.candidates?.[0]?.content?.parts?.[0]?.text;
    return typeof text === "string" && text !== "";
  } catch {
    return false;
  }
}
