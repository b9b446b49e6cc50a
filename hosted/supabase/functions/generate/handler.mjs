// The generate function's logic, free of Deno's own API so that Node runs it in the tests:
// a request in, a Response out, with the environment and fetch passed in.
//
// It forwards the program's generateContent request to the model with the key from the
// function's secrets and answers with what came back. With QUELVO_MODEL_PROVIDER=openai the
// request becomes a chat completion and the answer is turned back into generateContent's shape,
// so the program does not know which provider answered. Nothing here logs the key or the prompt.

export const notEnabledMessage =
  "Generation is not enabled on this backend: set GEMINI_API_KEY in the secrets of the " +
  "generate function (and optionally QUELVO_GEMINI_MODEL, default gemini-2.5-flash), or set " +
  "QUELVO_MODEL_PROVIDER=openai with QUELVO_OPENAI_BASE_URL, QUELVO_OPENAI_MODEL and, when " +
  "the model server needs one, QUELVO_OPENAI_API_KEY.";

const defaultGeminiBaseUrl = "https://generativelanguage.googleapis.com";
const defaultGeminiModel = "gemini-2.5-flash";

function json(status, body) {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "content-type": "application/json; charset=utf-8" },
  });
}

function withoutTrailingSlashes(url) {
  return url.replace(/\/+$/, "");
}

// Compares without stopping at the first difference, so the time taken tells nothing.
function sameSecret(given, expected) {
  if (!given || !expected || given.length !== expected.length) return false;
  let difference = 0;
  for (let i = 0; i < given.length; ++i)
    difference |= given.charCodeAt(i) ^ expected.charCodeAt(i);
  return difference === 0;
}

function bearerToken(request) {
  const header = request.headers.get("authorization") ?? "";
  const match = /^Bearer\s+(\S+)$/i.exec(header.trim());
  return match ? match[1] : "";
}

// The function's key (the "key" parameter of the "apiUrl" row, readable by signed-in users
// only), or a token of a user the project's authentication service knows.
async function authorized(request, env, fetchImpl) {
  const key = new URL(request.url).searchParams.get("key");
  if (sameSecret(key, env("QUELVO_FUNCTION_KEY"))) return true;
  const token = bearerToken(request);
  const projectUrl = env("SUPABASE_URL");
  if (!token || !projectUrl) return false;
  const apikey = env("SUPABASE_ANON_KEY") || request.headers.get("apikey") || "";
  try {
    const answer = await fetchImpl(`${withoutTrailingSlashes(projectUrl)}/auth/v1/user`, {
      headers: { authorization: `Bearer ${token}`, apikey },
    });
    if (answer.status !== 200) return false;
    const user = await answer.json();
    return typeof user?.id === "string" && user.id !== "";
  } catch {
    return false;
  }
}

function first(array) {
  return Array.isArray(array) && array.length > 0 ? array[0] : undefined;
}

function withoutSecret(text, secret) {
  return secret ? text.split(secret).join("[hidden]") : text;
}

function geminiError(status, message) {
  return json(status, { error: { code: status, message } });
}

function unreachable(error) {
  // The cause's code ("ECONNREFUSED") and nothing else: a message may quote the address.
  const code = error?.cause?.code ?? error?.code;
  return json(502, {
    message: "The generative API could not be reached" + (code ? `: ${code}` : ""),
  });
}

async function forwardToGemini(request, env, fetchImpl) {
  const base = withoutTrailingSlashes(env("QUELVO_GEMINI_BASE_URL") || defaultGeminiBaseUrl);
  const model = env("QUELVO_GEMINI_MODEL") || defaultGeminiModel;
  const body = new Uint8Array(await request.arrayBuffer());
  let answer;
  try {
    answer = await fetchImpl(
      `${base}/v1beta/models/${encodeURIComponent(model)}:generateContent`,
      {
        method: "POST",
        headers: {
          "content-type": request.headers.get("content-type") || "application/json",
          "x-goog-api-key": env("GEMINI_API_KEY"),
        },
        body,
        redirect: "manual",
      },
    );
  } catch (error) {
    return unreachable(error);
  }
  const bytes = await answer.arrayBuffer();
  return new Response([204, 205, 304].includes(answer.status) ? null : bytes, {
    status: answer.status,
    headers: { "content-type": answer.headers.get("content-type") || "application/json" },
  });
}

// {"model","messages":[{"role":"user","content":prompt}],"temperature"} from the program's
// {"contents":[{"parts":[{"text":prompt}]}],"generationConfig":{"temperature"}}; null without
// a prompt.
export function chatRequestFrom(generateContent, model) {
  const text = first(first(generateContent?.contents)?.parts)?.text;
  if (typeof text !== "string") return null;
  const request = { model, messages: [{ role: "user", content: text }] };
  const temperature = generateContent?.generationConfig?.temperature;
  if (typeof temperature === "number") request.temperature = temperature;
  return request;
}

function tokenCount(value) {
  return Number.isInteger(value) ? value : 0;
}

// The first choice's message as the first candidate's first part, with the token counts the
// program prints; null when the answer is no chat completion.
export function generateContentFrom(chatCompletion) {
  const text = first(chatCompletion?.choices)?.message?.content;
  if (typeof text !== "string") return null;
  const usage = chatCompletion?.usage;
  const promptTokens = tokenCount(usage?.prompt_tokens);
  const outputTokens = tokenCount(usage?.completion_tokens);
  return {
    candidates: [{ content: { parts: [{ text }], role: "model" } }],
    usageMetadata: {
      promptTokenCount: promptTokens,
      candidatesTokenCount: outputTokens,
      totalTokenCount: Number.isInteger(usage?.total_tokens)
        ? usage.total_tokens
        : promptTokens + outputTokens,
    },
  };
}

// What the model server said went wrong: OpenAI's {"error":{"message"}}, a plain {"error"} or
// {"message"} of some servers, else the body itself (a proxy's HTML page, say).
function upstreamMessage(status, text) {
  try {
    const parsed = JSON.parse(text);
    if (typeof parsed?.error?.message === "string") return parsed.error.message;
    if (typeof parsed?.error === "string") return parsed.error;
    if (typeof parsed?.message === "string") return parsed.message;
  } catch {
    // not JSON: the text itself
  }
  return text ? text.slice(0, 2000) : `The model server answered with status ${status}`;
}

async function forwardToOpenAi(request, env, fetchImpl) {
  let parsed;
  try {
    parsed = JSON.parse(await request.text());
  } catch {
    parsed = null;
  }
  const chat = chatRequestFrom(parsed, env("QUELVO_OPENAI_MODEL"));
  if (!chat)
    return geminiError(400, "The request has no prompt text (contents[0].parts[0].text)");
  const key = env("QUELVO_OPENAI_API_KEY") || "";
  const headers = { "content-type": "application/json" };
  if (key) headers.authorization = `Bearer ${key}`;
  let answer;
  try {
    answer = await fetchImpl(
      `${withoutTrailingSlashes(env("QUELVO_OPENAI_BASE_URL"))}/chat/completions`,
      { method: "POST", headers, body: JSON.stringify(chat), redirect: "manual" },
    );
  } catch (error) {
    return unreachable(error);
  }
  const text = await answer.text();
  if (answer.status < 200 || answer.status > 299)
    return geminiError(answer.status, withoutSecret(upstreamMessage(answer.status, text), key));
  let completion;
  try {
    completion = JSON.parse(text);
  } catch {
    completion = null;
  }
  const translated = generateContentFrom(completion);
  if (!translated)
    return geminiError(502, "The model server's answer has no text (choices[0].message.content)");
  return json(answer.status, translated);
}

// `env` is a function from a name to its value (Deno.env.get) or an object of values.
export async function handleGenerate(request, env, fetchImpl = fetch) {
  const read = typeof env === "function" ? (name) => env(name) || "" : (name) => env?.[name] || "";
  if (request.method !== "POST") return json(405, { message: "Use POST" });
  if (!(await authorized(request, read, fetchImpl)))
    return json(401, { code: 401, message: "Missing or invalid key for this function" });

  const provider = read("QUELVO_MODEL_PROVIDER") || "gemini";
  if (provider !== "gemini" && provider !== "openai")
    return json(503, { message: "QUELVO_MODEL_PROVIDER must be gemini or openai" });
  const enabled =
    provider === "openai"
      ? read("QUELVO_OPENAI_BASE_URL") !== "" && read("QUELVO_OPENAI_MODEL") !== ""
      : read("GEMINI_API_KEY") !== "";
  if (!enabled) return json(503, { message: notEnabledMessage });
  return provider === "openai"
    ? forwardToOpenAi(request, read, fetchImpl)
    : forwardToGemini(request, read, fetchImpl);
}
