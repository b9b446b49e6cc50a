// The generate function's logic, free of Deno's own API so that Node runs it in the tests:
// a request in, a Response out, with the environment and fetch passed in.
//
// It serves signed-in users only and charges them: one credit per answer, taken by the
// database's charge_credit (with the service role) before the model is asked and given back by
// refund_credit when the model gave no answer the program can use. Solve and add-backend are
// free, but belong to paid work: charge_credit allows them only while the user's free calls of
// the last days stay under a number per paid call (429 FREE_CALLS_USED_UP) and under a daily
// cap; a rate limit per user. Only the program's request shape goes to the model (400 otherwise,
// 413 past QUELVO_MAX_PROMPT_BYTES), read whole before anything is charged and forwarded byte
// for byte, with the key from the function's secrets; the answer comes back as it came. With
// QUELVO_MODEL_PROVIDER=openai the request becomes a chat completion and the answer is turned
// back into generateContent's shape, so the program does not know which provider answered. A
// caller that goes away (the program's Stop) ends the model request, and is not charged.
// Nothing here logs the key or the prompt.

import { answerHasText, checkProgramRequest, readBodyWithin } from "./program_request.mjs";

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

const defaultCallsPerMinute = 30;
const defaultFreeCallsPerDay = 100;
const defaultFreeCallsPerPaidCall = 10;
const defaultFreeCallDays = 30;
const defaultMaxPromptBytes = 4 * 1024 * 1024;

export const freeCallsUsedUpMessage =
  "The free repairs that come with your paid changes are used up; an update costs one credit";

function bearerToken(request) {
  const header = request.headers.get("authorization") ?? "";
  const match = /^Bearer\s+(\S+)$/i.exec(header.trim());
  return match ? match[1] : "";
}

// Compares without stopping at the first difference, so the time taken tells nothing.
function sameSecret(given, expected) {
  if (!given || !expected || given.length !== expected.length) return false;
  let difference = 0;
  for (let i = 0; i < given.length; ++i)
    difference |= given.charCodeAt(i) ^ expected.charCodeAt(i);
  return difference === 0;
}

function setting(env, name, fallback) {
  const value = Number.parseInt(env(name), 10);
  return Number.isInteger(value) && value >= 0 ? value : fallback;
}

// The id of the user the project's authentication service knows by the bearer token; "" for
// anyone else.
async function payingUser(request, env, fetchImpl) {
  const token = bearerToken(request);
  const projectUrl = env("SUPABASE_URL");
  if (!token || !projectUrl) return "";
  const apikey = env("SUPABASE_ANON_KEY") || request.headers.get("apikey") || "";
  try {
    const answer = await fetchImpl(`${withoutTrailingSlashes(projectUrl)}/auth/v1/user`, {
      headers: { authorization: `Bearer ${token}`, apikey },
    });
    if (answer.status !== 200) return "";
    const user = await answer.json();
    return typeof user?.id === "string" ? user.id : "";
  } catch {
    return "";
  }
}

// Calls one of the database's charging functions with the service role; its JSON answer, or
// an Error when the database could not be asked.
async function rpc(env, fetchImpl, name, args) {
  const key = env("SUPABASE_SERVICE_ROLE_KEY");
  if (!key) throw new Error("SUPABASE_SERVICE_ROLE_KEY is not set");
  const answer = await fetchImpl(`${withoutTrailingSlashes(env("SUPABASE_URL"))}/rest/v1/rpc/${name}`, {
    method: "POST",
    headers: { apikey: key, authorization: `Bearer ${key}`, "content-type": "application/json" },
    body: JSON.stringify(args),
  });
  const text = await answer.text();
  if (answer.status < 200 || answer.status > 299)
    throw new Error(`${name} answered ${answer.status}`);
  return text ? JSON.parse(text) : null;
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

// Both forwarders answer the Response and whether the call is paid: only for a 2xx answer
// with text, never when the model could not be reached, failed (4xx, 5xx) or the caller went
// away. `call` holds the request's bytes, its content type, its parsed body and its signal.
function wentAway() {
  return { response: geminiError(499, "The caller went away before the answer; nothing was charged"), paid: false };
}

async function forwardToGemini(call, env, fetchImpl) {
  const base = withoutTrailingSlashes(env("QUELVO_GEMINI_BASE_URL") || defaultGeminiBaseUrl);
  const model = env("QUELVO_GEMINI_MODEL") || defaultGeminiModel;
  let answer;
  let bytes;
  try {
    answer = await fetchImpl(
      `${base}/v1beta/models/${encodeURIComponent(model)}:generateContent`,
      {
        method: "POST",
        headers: { "content-type": call.contentType, "x-goog-api-key": env("GEMINI_API_KEY") },
        body: call.bytes,
        redirect: "manual",
        signal: call.signal,
      },
    );
    bytes = await answer.arrayBuffer();
  } catch (error) {
    if (call.signal?.aborted) return wentAway();
    return { response: unreachable(error), paid: false };
  }
  return {
    response: new Response([204, 205, 304].includes(answer.status) ? null : bytes, {
      status: answer.status,
      headers: { "content-type": answer.headers.get("content-type") || "application/json" },
    }),
    paid: answer.status >= 200 && answer.status <= 299 && answerHasText(bytes),
  };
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
  if (typeof text !== "string" || text === "") return null;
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

async function forwardToOpenAi(call, env, fetchImpl) {
  const chat = chatRequestFrom(call.body, env("QUELVO_OPENAI_MODEL"));
  const key = env("QUELVO_OPENAI_API_KEY") || "";
  const headers = { "content-type": "application/json" };
  if (key) headers.authorization = `Bearer ${key}`;
  let answer;
  let text;
  try {
    answer = await fetchImpl(
      `${withoutTrailingSlashes(env("QUELVO_OPENAI_BASE_URL"))}/chat/completions`,
      { method: "POST", headers, body: JSON.stringify(chat), redirect: "manual", signal: call.signal },
    );
    text = await answer.text();
  } catch (error) {
    if (call.signal?.aborted) return wentAway();
    return { response: unreachable(error), paid: false };
  }
  if (answer.status < 200 || answer.status > 299)
    return {
      response: geminiError(answer.status, withoutSecret(upstreamMessage(answer.status, text), key)),
      paid: false,
    };
  let completion;
  try {
    completion = JSON.parse(text);
  } catch {
    completion = null;
  }
  const translated = generateContentFrom(completion);
  if (!translated)
    return {
      response: geminiError(502, "The model server's answer has no text (choices[0].message.content)"),
      paid: false,
    };
  return { response: json(answer.status, translated), paid: true };
}

function forward(provider, call, env, fetchImpl) {
  return provider === "openai" ? forwardToOpenAi(call, env, fetchImpl) : forwardToGemini(call, env, fetchImpl);
}

const refusals = {
  rate_limited: (env) =>
    geminiError(429, `Too many requests: at most ${setting(env, "QUELVO_RATE_LIMIT_PER_MINUTE", defaultCallsPerMinute)} a minute; try again shortly`),
  free_calls_used_up: () =>
    json(429, { error: { code: 429, status: "FREE_CALLS_USED_UP", message: freeCallsUsedUpMessage } }),
  free_cap_reached: (env) =>
    geminiError(429, `The free requests of today are used up (${setting(env, "QUELVO_FREE_CALLS_PER_DAY", defaultFreeCallsPerDay)} a day)`),
  insufficient_credits: () => geminiError(402, "INSUFFICIENT_CREDITS"),
};

// `env` is a function from a name to its value (Deno.env.get) or an object of values.
export async function handleGenerate(request, env, fetchImpl = fetch) {
  const read = typeof env === "function" ? (name) => env(name) || "" : (name) => env?.[name] || "";
  if (request.method !== "POST") return json(405, { message: "Use POST" });
  // The operator's service key, which could set any balance anyway, passes uncharged.
  const operator = sameSecret(bearerToken(request), read("SUPABASE_SERVICE_ROLE_KEY"));
  const userId = operator ? "" : await payingUser(request, read, fetchImpl);
  if (!operator && !userId) return json(401, { code: 401, message: "Sign in to use this function" });

  const provider = read("QUELVO_MODEL_PROVIDER") || "gemini";
  if (provider !== "gemini" && provider !== "openai")
    return json(503, { message: "QUELVO_MODEL_PROVIDER must be gemini or openai" });
  const enabled =
    provider === "openai"
      ? read("QUELVO_OPENAI_BASE_URL") !== "" && read("QUELVO_OPENAI_MODEL") !== ""
      : read("GEMINI_API_KEY") !== "";
  if (!enabled) return json(503, { message: notEnabledMessage });

  // Read whole and checked before anything is charged: a caller that stops mid-body pays nothing.
  const body = await readBodyWithin(request, setting(read, "QUELVO_MAX_PROMPT_BYTES", defaultMaxPromptBytes));
  if (!body.bytes) return geminiError(body.status, body.message);
  const shape = checkProgramRequest(body.bytes);
  if (shape.problem) return geminiError(400, shape.problem);
  const call = {
    bytes: body.bytes,
    contentType: request.headers.get("content-type") || "application/json",
    body: shape.body,
    signal: request.signal,
  };

  if (operator) return (await forward(provider, call, read, fetchImpl)).response;

  const operation = request.headers.get("x-quelvo-operation") ?? "";
  let verdict;
  try {
    verdict = await rpc(read, fetchImpl, "charge_credit", {
      p_user_id: userId,
      p_operation: operation,
      p_calls_per_minute: setting(read, "QUELVO_RATE_LIMIT_PER_MINUTE", defaultCallsPerMinute),
      p_free_calls_per_day: setting(read, "QUELVO_FREE_CALLS_PER_DAY", defaultFreeCallsPerDay),
      p_free_calls_per_paid_call: setting(read, "QUELVO_FREE_CALLS_PER_PAID_CALL", defaultFreeCallsPerPaidCall),
      p_free_call_days: setting(read, "QUELVO_FREE_CALL_DAYS", defaultFreeCallDays),
    });
  } catch (error) {
    console.error(`generate: the credit could not be charged: ${error.message}`);
    return json(503, { message: "The credit could not be charged; nothing was sent. Try again later." });
  }
  if (refusals[verdict]) return refusals[verdict](read);
  if (verdict !== "charged" && verdict !== "free") {
    console.error("generate: charge_credit gave an unknown answer");
    return json(503, { message: "The credit could not be charged; nothing was sent. Try again later." });
  }

  const forwarded = await forward(provider, call, read, fetchImpl);
  // Stopped by the user: the answer is not handed out, so it is not paid for.
  const gone = request.signal?.aborted === true;
  if (!forwarded.paid || gone) {
    try {
      await rpc(read, fetchImpl, "refund_credit", { p_user_id: userId, p_operation: operation });
    } catch (error) {
      // The answer goes out all the same; the operator sees what was not given back.
      console.error(`generate: the call of user ${userId} could not be given back: ${error.message}`);
    }
  }
  return gone ? wentAway().response : forwarded.response;
}
