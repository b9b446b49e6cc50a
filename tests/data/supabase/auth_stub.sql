-- A minimal stand-in for what a Supabase project provides before our migration runs: the API
-- roles, auth.users and auth.uid() reading the request's JWT claims as PostgREST sets them.
create role anon nologin noinherit;
create role authenticated nologin noinherit;
create role service_role nologin noinherit bypassrls;

create schema auth;
create table auth.users (
    id uuid primary key,
    email text,
    created_at timestamptz not null default now()
);

create function auth.uid() returns uuid
language sql stable
as $$
    select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                           (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub')), '')::uuid
$$;

grant usage on schema auth to anon, authenticated, service_role;
grant usage on schema public to anon, authenticated, service_role;
grant execute on function auth.uid() to anon, authenticated, service_role;
